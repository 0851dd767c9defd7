// The program's menu, written once for the page: the table beside the
// console, the buttons that send a choice, and the words of each step all
// come from here. The program itself knows nothing of this list.

import { language, t } from "./words.js";

// Each choice: what a learner types, a short name for buttons and captions,
// and what it does, in the page's language.
export const MENU = [0, 1, 2, 3, 4, 5, 6].map((choice) => ({
  choice,
  get name() {
    return t("choiceName")[choice];
  },
  get does() {
    return t("choiceDoes")[choice];
  },
}));

export const LAST_CHOICE = MENU[MENU.length - 1].choice;

// The choice that reads an element after it.
export const INSERT = 3;

// The words of the program's texts (transliterated Greek), in Greek script.
export const GLOSSARY = [
  ["epilogh", "επιλογή"],
  ["oura", "ουρά"],
  ["kenh", "κενή"],
  ["gemath", "γεμάτη"],
  ["Mh", "μη"],
  ["eishx9ei to", "εισήχθη το"],
  ["den", "δεν"],
  ["klhsh", "κλήση"],
  ["Dhmiourgia", "δημιουργία"],
];

// Each word's meaning, for a reader of English; a reader of Greek has it
// in the Greek script.
export const meaningOf = (i) => (language() === "el" ? null : t("meaning")[i]);

export function menuEntry(choice) {
  return MENU.find((entry) => entry.choice === choice);
}
