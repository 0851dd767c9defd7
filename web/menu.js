// The program's menu, written once for the page: the table beside the
// console, the buttons that send a choice, and the words of each step all
// come from here. The program itself knows nothing of this list.

// Each choice: what a learner types, a short name for buttons and captions,
// and what it does.
export const MENU = [
  { choice: 0, name: "create", does: "create (empty) the queue" },
  { choice: 1, name: "empty?", does: "is it empty?" },
  { choice: 2, name: "full?", does: "is it full?" },
  { choice: 3, name: "insert", does: "read an integer and insert it" },
  { choice: 4, name: "remove", does: "remove the oldest element" },
  { choice: 5, name: "print the queue", does: "print the queue, oldest first" },
  { choice: 6, name: "print the array", does: "print every slot" },
];

export const LAST_CHOICE = MENU[MENU.length - 1].choice;

// The choice that reads an element after it.
export const INSERT = 3;

// The words of the program's texts (transliterated Greek).
export const GLOSSARY = [
  ["epilogh", "choice"],
  ["oura", "queue"],
  ["kenh", "empty"],
  ["gemath", "full"],
  ["Mh", "not"],
  ["eishx9ei to", "it was inserted"],
  ["den", "not"],
  ["klhsh", "call"],
  ["Dhmiourgia", "creation"],
];

export function menuEntry(choice) {
  return MENU.find((entry) => entry.choice === choice);
}
