// Every word of the page, in English and in Greek. The program's own words
// (its transliterated Greek), its output and its code are never here: the
// page quotes them as they are. A word is a string, or a function of what
// it tells; a function may give parts, some of them code, for render().

export const LANGUAGES = ["en", "el"];

let current = "en";

export const language = () => current;

export function setLanguage(lang) {
  current = LANGUAGES.includes(lang) ? lang : "en";
}

const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

const WORDS = {
  en: {
    title: "TestQueue: a circular queue in an array",
    intro:
      "A first-in, first-out queue of at most 4 integers, kept in an array of 5 slots. Press a " +
      "menu button, or type a choice's number and press Enter: the array is drawn, and the " +
      "step explained, after every choice.",
    arrayTitle: "The array",
    slots: (n) => `The ${n} slots`,
    stepsGroup: "Step through the session",
    previous: "◀ Previous",
    next: "Next ▶",
    step: "Step",
    stepNumber: "Step number",
    ring: "Ring",
    play: "Play",
    playHelp: "Step on by itself from the step in view; press again to pause",
    speed: "Speed of play",
    examples: "Example sessions",
    examplesLead: "Examples:",
    exampleWrap: "wrap-around",
    exampleFullEmpty: "full and empty",
    exampleStale: "stale values",
    // What the slots out of the queue hold: kind is "start" (before any
    // choice), "unwritten", "stale" or "both".
    legend: (kind) => [
      { swatch: "in-queue" },
      " holds an element of the queue ",
      { swatch: "stale" },
      {
        start: " not in the queue: before any choice every slot holds 0. ",
        unwritten: " not in the queue, and no insert has written it yet. ",
        stale: " stale: left behind, not in the queue. ",
        both: " not in the queue: stale (left behind by a removal), or not written by any insert yet. ",
      }[kind],
      { bold: "front", className: "front-word" },
      ": the slot the next removal takes. ",
      { bold: "rear", className: "rear-word" },
      ": the slot the next insertion fills. One slot always stays free, so that a full queue " +
        "and an empty one look different.",
    ],
    countName: "elements",
    testName: "the test",
    testBeforeName: "the test, before the step",
    beforeStep: "before the step",
    afterStep: "after it",
    consoleTitle: "Console",
    consoleLabel: "What the program printed, with what you typed",
    lineLabel: "Your line",
    send: "Send",
    menuGroup: "The menu: each button sends the lines you would type",
    sessionGroup: "The session",
    // The part in a "long-words" span gives way on a small screen.
    undo: ["Undo", { text: " last line", className: "long-words" }],
    newSession: ["New", { text: " session", className: "long-words" }],
    openFile: ["Open", { text: " a file", className: "long-words" }],
    loading: "Loading the program…",
    moreLabel: "The menu, its words, and the raw output",
    menuHelpTitle: "The menu and its words",
    choiceHeading: "choice",
    doesHeading: "does",
    wordHeading: "the program's word",
    greekHeading: "in Greek script",
    meaningHeading: "meaning",
    pasteHelp:
      "Pasting several lines, or dropping a session file on the page, sends each line. The " +
      "page's address holds the session: copy it to share it, or open it later.",
    raw: "Raw output",
    rawHelp:
      "Exactly what the program has written to its standard output, byte for byte, without " +
      "your typing.",
    saveOutput: "Save output as a file",
    saveInput: "Save input as a file",
    copyOutput: "Copy output",
    copyLink: "Copy link",
    linkText: "The session's link",
    linkCopied: (n) => `Copied the session's link: ${n} characters.`,
    linkCopiedFragment: (n) =>
      `Copied the session's link, ${n} characters: this page is in a frame or a file, so ` +
      "put it after the address of any copy of the page, or of TestQueue.html, and open that.",
    linkSelect: "This browser would not copy here: the link is selected below, to copy by hand.",
    linkTooLong: (n) =>
      `This session is too long for a link (the longest is ${n.toLocaleString("en")} ` +
      "characters), so the address no longer holds it: save its input as a file instead, and " +
      "open that file on the page.",
    linkNotOurs:
      "This address holds no TestQueue session, so a fresh session has started. The address " +
      "is left as it was.",
    linkCutShort:
      "This link to a session is cut short or mistyped, so it cannot be read: a fresh session " +
      "has started, and the address is left as it was. Ask for the link again, or for the " +
      "session as a file.",
    linkTooLarge: (most) =>
      "This link's session is larger than the page takes at once " +
      `(${most.toLocaleString("en")} bytes), so it was not opened: a fresh session has ` +
      "started. Ask for the session as a file, or run the program itself in a terminal with " +
      "the file as its input.",
    tooLarge: (size, most) =>
      `This input is too large for the page: ${size.toLocaleString("en")} bytes, and the ` +
      `page takes at most ${most.toLocaleString("en")} at once. Split it into smaller files, ` +
      "or run the program itself in a terminal with the file as its input.",
    stopped: (taken, lines) =>
      `Stopped the paste: ${taken.toLocaleString("en")} of ${lines.toLocaleString("en")} lines ` +
      "were sent. Undo again to take back the last step.",
    downloadBlocked:
      "If no file arrived, the site this page is embedded in blocks downloads: copy the output " +
      "instead, or open the page in a tab of its own.",
    licence: [
      "TestQueue is free software, under the ",
      { code: "MIT" },
      " licence: use, copy and share it as you wish.",
    ],
    licences: "Licences",
    codeTitle: "The code that ran",
    codeHelp: [
      "The queue (",
      { code: "ch6_QArray1.cpp" },
      "), the menu (",
      { code: "TestQueueMenu.cpp" },
      ") and the element (",
      { code: "TStoixeioyOuras.cpp" },
      "), as the program is built from them. The lines the step in view ran are marked.",
    ],
    codeLines: "The code, with the lines the step ran marked",
    codeWhere: (name) =>
      name
        ? ["The queue's lines ran in ", { code: name }, "."]
        : "No line of the queue ran in this step.",
    codeBefore: "Before any choice: no line has run yet.",
    languageSwitch: "EN · ΕΛ: the page's language, now English. Press for Greek.",
    predict: "Predict",
    predictHelp: "Predict each insert, removal, test and printout before it shows",

    // The menu: a short name for buttons and captions, and what it does.
    choiceName: [
      "create",
      "empty?",
      "full?",
      "insert",
      "remove",
      "print the queue",
      "print the array",
    ],
    choiceDoes: [
      "create (empty) the queue",
      "is it empty?",
      "is it full?",
      "read an integer and insert it",
      "remove the oldest element",
      "print the queue, oldest first",
      "print every slot",
    ],
    otherChoice: "other",
    endsSession: "end the session",
    numberToInsert: "The number to insert",
    insertNotANumber: (text) =>
      `“${text}” is not a whole number: type one, such as 7 or -12, to insert it.`,

    // The words of the program's texts: what each means.
    meaning: [
      "choice",
      "queue",
      "empty",
      "full",
      "not",
      "it was inserted",
      "not",
      "call",
      "creation",
    ],

    marker: { front: "▲ front", rear: "▲ rear" },
    slot: (i, value, state, here) =>
      `slot ${i}: ${value}, ${{ inQueue: "in the queue", stale: "stale", unwritten: "not written yet" }[state]}` +
      (here.length ? `; ${here.join(" and ")} here` : ""),

    // The state of the session.
    waitsForElement: "The program waits for the number to insert: type it, or use insert.",
    waitsForChoice: "The program waits for a choice: type it, or use a menu button.",
    working: (done, total) => `Working through the lines: ${done} of ${total}…`,
    steps: (n) => `${n} steps.`,
    stepsLast: (n) => `${n} steps; the last:`,
    printout: (values) => `It printed ${values.join(", ")}.`,
    ended: (n, last) =>
      `The session has ended: ${n} is no choice from 0 to ${last}. Undo the last line, or ` +
      "start a new session.",
    loadFailed: "The program could not be loaded.",
    loadFailedNotice: (message) => [
      "The program could not be loaded (",
      { code: message },
      "). Put this page's folder on a web server, any static one will do, or open the page in " +
        "one file, ",
      { code: "TestQueue.html" },
      " (in a release, ",
      { code: "TestQueue-VERSION.html" },
      ").",
    ],
    copied: (n) => `Copied the output: ${count(n, "byte", "bytes")}.`,
    copySelected: [
      "This browser would not copy here: the output is selected, so press ",
      { kbd: "Ctrl+C" },
      " (",
      { kbd: "⌘C" },
      " on a Mac), or save it as a file.",
    ],

    // The steps.
    elements: (n) => count(n, "element", "elements"),
    quote: (text) => `“${text}”`,
    partOf: (quoted, character, oneByte) =>
      `${quoted} (${oneByte ? "the first byte" : "the first bytes"} of “${character}”)`,
    outOfRange: (quoted) => `${quoted} is outside −2147483648 to 2147483647`,
    notANumber: (quoted) => `${quoted} is not a number`,
    start: "Before any choice: the queue is empty, and every slot holds 0.",
    frontName: "front",
    rearName: "rear",
    moved: (marker, from, to) => `${marker} moved from ${from} to ${to}`,
    movedToo: (marker, from, to) => `${marker} from ${from} to ${to}`,
    sameSlot: (at) => `front and rear are slot ${at}`,
    and: " and ",
    created: (where) => `Created the queue: ${where}, so it is empty. The slots keep their values.`,
    emptyYes: "Is it empty? Yes: front and rear are the same slot.",
    emptyNo: (elements) => `Is it empty? No: it holds ${elements}.`,
    fullYes: (elements) => `Is it full? Yes: it holds ${elements}, and one slot always stays free.`,
    fullNo: (elements) => `Is it full? No: it holds ${elements}.`,
    inserted: (value, slot, moved) => `Inserted ${value} into slot ${slot}; ${moved}.`,
    wrapped: (marker, from, to) => `${marker} wrapped around from ${from} to ${to}`,
    refusedFull: (value) => `The queue is full, so ${value} was not inserted.`,
    elementNotANumber: (why) => `${why}, so no input was read and nothing was inserted.`,
    removed: (value, slot, moved) =>
      `Removed ${value} from slot ${slot}; ${moved}, and slot ${slot} keeps its ${value} as a ` +
      "stale value.",
    nothingToRemove: "The queue is empty, so nothing was removed.",
    printedNothing: "Printed the queue: it is empty, so nothing at all, not even a line end.",
    printedInOrder: (elements) => `Printed the queue, oldest first: ${elements}.`,
    printedArray: (n) => `Printed all ${n} slots, stale ones included.`,
    choiceNotANumber: (why, empty) =>
      `${why}, so the menu said so and answered choice 1: the queue is ` +
      `${empty ? "empty" : "not empty"}.`,
    endingChoice: (n, last) =>
      `${n} is no choice from 0 to ${last}, so the session ends here; the queue stays as it was.`,
    captionEnd: (where, n) => `${where}: ${n}, the end`,
    captionStart: (where) => `${where}: before any choice`,
    captionNoNumber: (where) => `${where}: no number, answered as choice 1`,
    captionChoice: (where, choice, name) => `${where}: choice ${choice}, ${name}`,
    stepOf: (k, n) => `Step ${k} of ${n}`,
    noticeLabel: "Notice",
    handoutTitle: "The session, step by step",
    handoutKey: [
      "Each step: the line typed, the array after it (",
      { bold: "bold" },
      ", shaded: in the queue; the other slots are not), where front (▲ front, the next " +
        "removal) and rear (▲ rear, the next insertion) point, what it did and printed, and the " +
        "values after it.",
    ],
    handoutValues: (front, rear, count) => `front ${front} · rear ${rear} · elements: ${count}`,
    handoutPrinted: "It printed: ",
    handoutRest: (n) => `…and ${n.toLocaleString("en")} steps more, left out of the handout.`,

    // Predicting.
    askInsert: (value) =>
      `Predict: where will rear be after inserting ${value}? Press that slot, or “full” if ` +
      `${value} will not get in.`,
    askRemove:
      "Predict: where will front be after the removal? Press that slot, or “empty” if there " +
      "is nothing to remove.",
    askEmpty: "Predict: is the queue empty?",
    askFull: "Predict: is the queue full?",
    askPrintOrder: "Predict: what will choice 5 print?",
    askPrintArray: "Predict: what will choice 6 print?",
    answer: { full: "full", empty: "empty", yes: "yes", no: "no" },
    slotAnswer: (i) => `slot ${i}`,
    slotNamed: (i) => `slot ${i}`,
    printsNothing: "nothing at all",
    right: "Right.",
    wrong: (yours, right) => `Not quite: you answered: ${yours}; the answer is ${right}.`,
    printsNothingAnswer: "it prints nothing",
    whyInsert: (from, to) =>
      `An insert writes at rear, slot ${from}, then rear moves one slot forward, from ${from} ` +
      `to ${to}${to < from ? ", round to the array's start" : ""}.`,
    whyRefused: (test, value) => `The full test: ${test}, so ${value} does not get in.`,
    whyRemove: (from, to) =>
      `A removal takes the element at front, slot ${from}, then front moves one slot forward, ` +
      `from ${from} to ${to}${to < from ? ", round to the array's start" : ""}.`,
    whyNothing: (test) => `The empty test: ${test}, so there is nothing to remove.`,
    whyPrintOrder: (front, rear, last) =>
      front === rear
        ? `Choice 5 prints the queue's elements: front and rear both point at slot ${front}, ` +
          "so the queue is empty and nothing at all is printed."
        : `Choice 5 prints the queue's elements, oldest first: from front, slot ${front}, up ` +
          `to slot ${last}, the slot before rear (slot ${rear}). The other slots are not in ` +
          "the queue.",
    whyPrintArray: (n) =>
      `Choice 6 prints all ${n} slots, from slot 0 up, wherever front and rear point: those ` +
      "outside the queue too.",
    fullTest: (rear, size, next, front, full) =>
      full
        ? `(${rear} + 1) % ${size} = ${next} = front: full`
        : `(${rear} + 1) % ${size} = ${next} ≠ ${front} = front: not full`,
    emptyTest: (front, rear, empty) =>
      empty ? `front ${front} = rear ${rear}: empty` : `front ${front} ≠ rear ${rear}: not empty`,
    score: (right, asked) => `Predictions right: ${right} of ${asked}`,
    resetScore: "Reset the score",
    answerFirst: "Answer the question first: press a slot or an answer.",
  },

  el: {
    title: "TestQueue: κυκλική ουρά σε πίνακα",
    intro:
      "Μια ουρά όπου ό,τι μπαίνει πρώτο βγαίνει πρώτο, με το πολύ 4 ακεραίους, σε κυκλικό " +
      "πίνακα 5 θέσεων. Πατήστε ένα κουμπί του μενού, ή γράψτε τον αριθμό μιας επιλογής και " +
      "πατήστε Enter: μετά από κάθε επιλογή ο πίνακας σχεδιάζεται και το βήμα εξηγείται.",
    arrayTitle: "Ο πίνακας",
    slots: (n) => `Οι ${n} θέσεις`,
    stepsGroup: "Τα βήματα της συνεδρίας, ένα ένα",
    previous: "◀ Προηγούμενο",
    next: "Επόμενο ▶",
    step: "Βήμα",
    stepNumber: "Αριθμός βήματος",
    ring: "Κυκλική προβολή",
    play: "Αναπαραγωγή",
    playHelp: "Τα βήματα προχωρούν μόνα τους από αυτό που βλέπετε· πατήστε ξανά για παύση",
    speed: "Ταχύτητα αναπαραγωγής",
    examples: "Παραδείγματα συνεδριών",
    examplesLead: "Παραδείγματα:",
    exampleWrap: "κυκλική αναδίπλωση",
    exampleFullEmpty: "γεμάτη και κενή",
    exampleStale: "παλιές τιμές",
    legend: (kind) => [
      { swatch: "in-queue" },
      " έχει στοιχείο της ουράς ",
      { swatch: "stale" },
      {
        start: " εκτός ουράς: πριν από την πρώτη επιλογή όλες οι θέσεις έχουν 0. ",
        unwritten: " εκτός ουράς: καμία εισαγωγή δεν την έχει γράψει ακόμη. ",
        stale: " παλιά τιμή: απέμεινε εκεί, δεν ανήκει στην ουρά. ",
        both: " εκτός ουράς: παλιά τιμή που απέμεινε από απομάκρυνση, ή θέση που καμία εισαγωγή δεν έχει γράψει ακόμη. ",
      }[kind],
      { bold: "εμπρός", className: "front-word" },
      " (",
      { code: "front" },
      "): η θέση από την οποία θα γίνει η επόμενη απομάκρυνση. ",
      { bold: "πίσω", className: "rear-word" },
      " (",
      { code: "rear" },
      "): η θέση όπου θα γίνει η επόμενη εισαγωγή. Μία θέση μένει πάντα ελεύθερη, ώστε η " +
        "γεμάτη ουρά να διακρίνεται από την κενή.",
    ],
    countName: "στοιχεία",
    testName: "ο έλεγχος",
    testBeforeName: "ο έλεγχος, πριν από το βήμα",
    beforeStep: "πριν από το βήμα",
    afterStep: "μετά από αυτό",
    consoleTitle: "Κονσόλα",
    consoleLabel: "Ό,τι τύπωσε το πρόγραμμα, μαζί με ό,τι γράψατε",
    lineLabel: "Η γραμμή σας",
    send: "Αποστολή",
    menuGroup: "Το μενού: κάθε κουμπί στέλνει τις γραμμές που θα γράφατε",
    sessionGroup: "Η συνεδρία",
    undo: ["Αναίρεση", { text: " τελευταίας γραμμής", className: "long-words" }],
    newSession: ["Νέα", { text: " συνεδρία", className: "long-words" }],
    openFile: ["Άνοιγμα", { text: " αρχείου", className: "long-words" }],
    loading: "Φόρτωση του προγράμματος…",
    moreLabel: "Το μενού, οι λέξεις του και η ανεπεξέργαστη έξοδος",
    menuHelpTitle: "Το μενού και οι λέξεις του",
    choiceHeading: "επιλογή",
    doesHeading: "τι κάνει",
    wordHeading: "η λέξη του προγράμματος",
    greekHeading: "με ελληνικά γράμματα",
    meaningHeading: "", // a reader of Greek has the meaning in the Greek script
    pasteHelp:
      "Αν επικολλήσετε πολλές γραμμές ή αφήσετε ένα αρχείο συνεδρίας πάνω στη σελίδα, " +
      "στέλνεται κάθε γραμμή. Η διεύθυνση της σελίδας κρατά τη συνεδρία: αντιγράψτε τη για να " +
      "τη μοιραστείτε ή για να την ανοίξετε αργότερα.",
    raw: "Ανεπεξέργαστη έξοδος",
    rawHelp:
      "Ακριβώς ό,τι έχει γράψει το πρόγραμμα στην τυπική του έξοδο, byte προς byte, χωρίς " +
      "ό,τι γράψατε εσείς.",
    saveOutput: "Αποθήκευση της εξόδου σε αρχείο",
    saveInput: "Αποθήκευση της εισόδου σε αρχείο",
    copyOutput: "Αντιγραφή της εξόδου",
    copyLink: [
      { text: "Σύνδεσμος", className: "short-words" },
      { text: "Αντιγραφή συνδέσμου", className: "long-words" },
    ],
    linkText: "Ο σύνδεσμος της συνεδρίας",
    linkCopied: (n) => `Ο σύνδεσμος της συνεδρίας αντιγράφηκε: ${n} χαρακτήρες.`,
    linkCopiedFragment: (n) => [
      `Ο σύνδεσμος της συνεδρίας αντιγράφηκε, ${n} χαρακτήρες: η σελίδα είναι μέσα σε πλαίσιο ` +
        "ή σε αρχείο, οπότε βάλτε τον μετά τη διεύθυνση οποιουδήποτε αντιγράφου της σελίδας, " +
        "ή του ",
      { code: "TestQueue.html" },
      ", και ανοίξτε την.",
    ],
    linkSelect:
      "Αυτό το πρόγραμμα περιήγησης δεν αντιγράφει εδώ: ο σύνδεσμος επιλέχθηκε παρακάτω, για " +
      "να τον αντιγράψετε μόνοι σας.",
    linkTooLong: (n) =>
      `Η συνεδρία είναι πολύ μεγάλη για σύνδεσμο (ο μεγαλύτερος έχει ${n.toLocaleString("el")} ` +
      "χαρακτήρες), οπότε η διεύθυνση δεν την κρατά πια: αποθηκεύστε την είσοδό της σε αρχείο " +
      "και ανοίξτε αυτό το αρχείο στη σελίδα.",
    linkNotOurs:
      "Αυτή η διεύθυνση δεν περιέχει συνεδρία, οπότε ξεκίνησε νέα συνεδρία. Η διεύθυνση έμεινε " +
      "όπως ήταν.",
    linkCutShort:
      "Αυτός ο σύνδεσμος συνεδρίας είναι κομμένος ή γράφτηκε λάθος και δεν διαβάζεται: ξεκίνησε " +
      "νέα συνεδρία και η διεύθυνση έμεινε όπως ήταν. Ζητήστε ξανά τον σύνδεσμο ή τη συνεδρία " +
      "σε αρχείο.",
    linkTooLarge: (most) =>
      "Η συνεδρία αυτού του συνδέσμου είναι μεγαλύτερη απ' όσο δέχεται η σελίδα τη φορά " +
      `(${most.toLocaleString("el")} byte), γι' αυτό δεν άνοιξε: ξεκίνησε νέα συνεδρία. ` +
      "Ζητήστε τη συνεδρία σε αρχείο ή τρέξτε το ίδιο το πρόγραμμα σε ένα τερματικό, με το " +
      "αρχείο για είσοδο.",
    tooLarge: (size, most) =>
      `Η είσοδος είναι πολύ μεγάλη για τη σελίδα: ${size.toLocaleString("el")} byte, ενώ η ` +
      `σελίδα δέχεται το πολύ ${most.toLocaleString("el")} τη φορά. Χωρίστε τη σε μικρότερα ` +
      "αρχεία ή τρέξτε το ίδιο το πρόγραμμα σε ένα τερματικό, με το αρχείο για είσοδο.",
    stopped: (taken, lines) =>
      `Η επικόλληση σταμάτησε: στάλθηκαν ${taken.toLocaleString("el")} από ` +
      `${lines.toLocaleString("el")} γραμμές. Πατήστε ξανά «Αναίρεση» για να πάρετε πίσω το ` +
      "τελευταίο βήμα.",
    downloadBlocked:
      "Αν δεν ήρθε κανένα αρχείο, ο ιστότοπος που περιέχει αυτή τη σελίδα εμποδίζει τις λήψεις: " +
      "αντιγράψτε αντί γι' αυτό την έξοδο ή ανοίξτε τη σελίδα σε δική της καρτέλα.",
    licence: [
      "Το TestQueue είναι ελεύθερο λογισμικό, με την άδεια ",
      { code: "MIT" },
      ": χρησιμοποιήστε το, αντιγράψτε το και μοιραστείτε το όπως θέλετε.",
    ],
    licences: "Άδειες χρήσης",
    codeTitle: "Ο κώδικας που εκτελέστηκε",
    codeHelp: [
      "Η ουρά (",
      { code: "ch6_QArray1.cpp" },
      "), το μενού (",
      { code: "TestQueueMenu.cpp" },
      ") και το στοιχείο (",
      { code: "TStoixeioyOuras.cpp" },
      "), από τα οποία μεταγλωττίζεται το πρόγραμμα. Σημειώνονται οι γραμμές που εκτέλεσε το βήμα " +
        "που βλέπετε.",
    ],
    codeLines: "Ο κώδικας, με σημειωμένες τις γραμμές που εκτέλεσε το βήμα",
    codeWhere: (name) =>
      name
        ? ["Εκτελέστηκε η συνάρτηση της ουράς ", { code: name }, "."]
        : "Σε αυτό το βήμα δεν εκτελέστηκε καμία γραμμή της ουράς.",
    codeBefore: "Πριν από την πρώτη επιλογή: δεν έχει εκτελεστεί ακόμη καμία γραμμή.",
    languageSwitch: "EN · ΕΛ: η γλώσσα της σελίδας, τώρα ελληνικά. Πατήστε για αγγλικά.",
    predict: "Πρόβλεψη",
    predictHelp: "Προβλέψτε κάθε εισαγωγή, απομάκρυνση, έλεγχο και εκτύπωση πριν φανεί",

    choiceName: [
      "δημιουργία",
      "κενή;",
      "γεμάτη;",
      "εισαγωγή",
      "απομάκρυνση",
      "εκτύπωση ουράς",
      "εκτύπωση πίνακα",
    ],
    choiceDoes: [
      "δημιουργία (κενής) ουράς",
      "είναι κενή;",
      "είναι γεμάτη;",
      "ανάγνωση ενός ακεραίου και εισαγωγή του",
      "απομάκρυνση του παλαιότερου στοιχείου",
      "εκτύπωση της ουράς, από το παλαιότερο στοιχείο",
      "εκτύπωση κάθε θέσης",
    ],
    otherChoice: "άλλη",
    endsSession: "τέλος της συνεδρίας",
    numberToInsert: "Ο αριθμός για εισαγωγή",
    insertNotANumber: (text) =>
      `Το «${text}» δεν είναι ακέραιος αριθμός: γράψτε έναν, όπως 7 ή -12, για να εισαχθεί.`,

    marker: { front: "▲ εμπρός", rear: "▲ πίσω" },
    slot: (i, value, state, here) =>
      `θέση ${i}: ${value}, ${{ inQueue: "στην ουρά", stale: "παλιά τιμή", unwritten: "δεν έχει γραφτεί ακόμη" }[state]}` +
      (here.length === 1
        ? `· εδώ δείχνει ο δείκτης ${here[0]}`
        : here.length
          ? `· εδώ δείχνουν οι δείκτες ${here.join(" και ")}`
          : ""),

    waitsForElement:
      "Το πρόγραμμα περιμένει τον αριθμό για εισαγωγή: γράψτε τον ή πατήστε «εισαγωγή».",
    waitsForChoice: "Το πρόγραμμα περιμένει επιλογή: γράψτε την ή πατήστε ένα κουμπί του μενού.",
    working: (done, total) => `Επεξεργασία των γραμμών: ${done} από ${total}…`,
    steps: (n) => `${n} βήματα.`,
    stepsLast: (n) => `${n} βήματα· το τελευταίο:`,
    printout: (values) => `Τύπωσε ${values.join(", ")}.`,
    ended: (n, last) =>
      `Η συνεδρία τελείωσε: το ${n} δεν είναι επιλογή από 0 έως ${last}. Αναιρέστε την ` +
      "τελευταία γραμμή ή ξεκινήστε νέα συνεδρία.",
    loadFailed: "Το πρόγραμμα δεν φορτώθηκε.",
    loadFailedNotice: (message) => [
      "Το πρόγραμμα δεν φορτώθηκε (",
      { code: message },
      "). Βάλτε τον φάκελο της σελίδας σε έναν διακομιστή ιστού, οποιονδήποτε στατικό, ή " +
        "ανοίξτε το αυτόνομο αρχείο ",
      { code: "TestQueue.html" },
      " (σε μια έκδοση, ",
      { code: "TestQueue-VERSION.html" },
      ").",
    ],
    copied: (n) => `Η έξοδος αντιγράφηκε: ${count(n, "byte", "byte")}.`,
    copySelected: [
      "Αυτό το πρόγραμμα περιήγησης δεν αντιγράφει εδώ: η έξοδος επιλέχθηκε, οπότε πατήστε ",
      { kbd: "Ctrl+C" },
      " (",
      { kbd: "⌘C" },
      " σε Mac) ή αποθηκεύστε τη σε αρχείο.",
    ],

    elements: (n) => count(n, "στοιχείο", "στοιχεία"),
    quote: (text) => `«${text}»`,
    partOf: (quoted, character, oneByte) =>
      `${quoted} (${oneByte ? "το πρώτο byte" : "τα πρώτα byte"} του «${character}»)`,
    outOfRange: (quoted) => `Το ${quoted} είναι εκτός του διαστήματος −2147483648 έως 2147483647`,
    notANumber: (quoted) => `Το ${quoted} δεν είναι αριθμός`,
    start: "Πριν από την πρώτη επιλογή: η ουρά είναι κενή και κάθε θέση έχει 0.",
    frontName: "εμπρός",
    rearName: "πίσω",
    moved: (marker, from, to) =>
      `ο δείκτης ${marker} μετακινήθηκε από τη θέση ${from} στη θέση ${to}`,
    movedToo: (marker, from, to) => `ο δείκτης ${marker} από τη θέση ${from} στη θέση ${to}`,
    sameSlot: (at) => `ο δείκτης εμπρός και ο δείκτης πίσω δείχνουν τη θέση ${at}`,
    and: " και ",
    created: (where) =>
      `Δημιουργήθηκε η ουρά: ${where}, οπότε είναι κενή. Οι θέσεις κρατούν τις τιμές τους.`,
    emptyYes: "Είναι κενή; Ναι: ο δείκτης εμπρός και ο δείκτης πίσω δείχνουν την ίδια θέση.",
    emptyNo: (elements) => `Είναι κενή; Όχι: έχει ${elements}.`,
    fullYes: (elements) =>
      `Είναι γεμάτη; Ναι: έχει ${elements}, και μία θέση μένει πάντα ελεύθερη.`,
    fullNo: (elements) => `Είναι γεμάτη; Όχι: έχει ${elements}.`,
    inserted: (value, slot, moved) => `Το ${value} μπήκε στη θέση ${slot}· ${moved}.`,
    wrapped: (marker, from, to) =>
      `ο δείκτης ${marker} γύρισε κυκλικά από τη θέση ${from} στη θέση ${to}`,
    refusedFull: (value) => `Η ουρά είναι γεμάτη, οπότε το ${value} δεν μπήκε.`,
    elementNotANumber: (why) => `${why}, οπότε δεν διαβάστηκε είσοδος και δεν μπήκε τίποτα.`,
    removed: (value, slot, moved) =>
      `Απομακρύνθηκε το ${value} από τη θέση ${slot}· ${moved}, και η θέση ${slot} κρατά το ` +
      `${value} ως παλιά τιμή.`,
    nothingToRemove: "Η ουρά είναι κενή, οπότε δεν απομακρύνθηκε τίποτα.",
    printedNothing:
      "Τυπώθηκε η ουρά: είναι κενή, οπότε δεν τυπώθηκε τίποτα, ούτε καν αλλαγή γραμμής.",
    printedInOrder: (elements) => `Τυπώθηκε η ουρά, από το παλαιότερο στοιχείο: ${elements}.`,
    printedArray: (n) => `Τυπώθηκαν και οι ${n} θέσεις, μαζί με τις παλιές τιμές.`,
    choiceNotANumber: (why, empty) =>
      `${why}, οπότε το μενού το ανέφερε και απάντησε όπως στην επιλογή 1: η ουρά ` +
      `${empty ? "είναι κενή" : "δεν είναι κενή"}.`,
    endingChoice: (n, last) =>
      `Το ${n} δεν είναι επιλογή από 0 έως ${last}, οπότε η συνεδρία τελειώνει εδώ· η ουρά ` +
      "μένει όπως ήταν.",
    captionEnd: (where, n) => `${where}: ${n}, το τέλος`,
    captionStart: (where) => `${where}: πριν από την πρώτη επιλογή`,
    captionNoNumber: (where) => `${where}: όχι αριθμός, απάντηση όπως στην επιλογή 1`,
    captionChoice: (where, choice, name) => `${where}: επιλογή ${choice}, ${name}`,
    stepOf: (k, n) => `Βήμα ${k} από ${n}`,
    noticeLabel: "Ειδοποίηση",
    handoutTitle: "Η συνεδρία, βήμα βήμα",
    handoutKey: [
      "Κάθε βήμα: η γραμμή που γράφτηκε, ο πίνακας μετά από αυτό (",
      { bold: "έντονες" },
      ", σκιασμένες: οι θέσεις της ουράς· οι άλλες δεν ανήκουν σε αυτή), πού δείχνουν ο δείκτης " +
        "εμπρός (▲ εμπρός, η επόμενη απομάκρυνση) και ο δείκτης πίσω (▲ πίσω, η επόμενη " +
        "εισαγωγή), τι έκανε και τι τύπωσε, και οι τιμές μετά από αυτό.",
    ],
    handoutValues: (front, rear, count) => `front ${front} · rear ${rear} · στοιχεία: ${count}`,
    handoutPrinted: "Τύπωσε: ",
    handoutRest: (n) => `…και ακόμη ${n.toLocaleString("el")} βήματα, εκτός του φυλλαδίου.`,

    askInsert: (value) =>
      `Πρόβλεψη: πού θα δείχνει ο δείκτης πίσω μετά την εισαγωγή του ${value}; Πατήστε αυτή ` +
      `τη θέση, ή «γεμάτη» αν το ${value} δεν χωράει.`,
    askRemove:
      "Πρόβλεψη: πού θα δείχνει ο δείκτης εμπρός μετά την απομάκρυνση; Πατήστε αυτή τη θέση, " +
      "ή «κενή» αν δεν υπάρχει τίποτα για απομάκρυνση.",
    askEmpty: "Πρόβλεψη: είναι κενή η ουρά;",
    askFull: "Πρόβλεψη: είναι γεμάτη η ουρά;",
    askPrintOrder: "Πρόβλεψη: τι θα τυπώσει η επιλογή 5;",
    askPrintArray: "Πρόβλεψη: τι θα τυπώσει η επιλογή 6;",
    answer: { full: "γεμάτη", empty: "κενή", yes: "ναι", no: "όχι" },
    slotAnswer: (i) => `θέση ${i}`,
    slotNamed: (i) => `η θέση ${i}`,
    printsNothing: "τίποτα απολύτως",
    right: "Σωστά.",
    wrong: (yours, right) => `Όχι ακριβώς: απαντήσατε ${yours}· η σωστή απάντηση είναι ${right}.`,
    printsNothingAnswer: "ότι δεν τυπώνει τίποτα",
    whyInsert: (from, to) =>
      `Μια εισαγωγή γράφει εκεί όπου δείχνει ο δείκτης πίσω, στη θέση ${from}, και μετά ο ` +
      `δείκτης πίσω προχωρά στην επόμενη θέση, από τη θέση ${from} στη θέση ${to}` +
      `${to < from ? ", γυρίζοντας κυκλικά στην αρχή του πίνακα" : ""}.`,
    whyRefused: (test, value) =>
      `Ο έλεγχος για γεμάτη ουρά: ${test}, οπότε το ${value} δεν μπαίνει.`,
    whyRemove: (from, to) =>
      `Μια απομάκρυνση παίρνει το στοιχείο της θέσης ${from}, όπου δείχνει ο δείκτης εμπρός, ` +
      `και μετά ο δείκτης εμπρός προχωρά στην επόμενη θέση, από τη θέση ${from} ` +
      `στη θέση ${to}${to < from ? ", γυρίζοντας κυκλικά στην αρχή του πίνακα" : ""}.`,
    whyNothing: (test) =>
      `Ο έλεγχος για κενή ουρά: ${test}, οπότε δεν υπάρχει τίποτα για απομάκρυνση.`,
    whyPrintOrder: (front, rear, last) =>
      front === rear
        ? "Η επιλογή 5 τυπώνει τα στοιχεία της ουράς: ο δείκτης εμπρός και ο δείκτης πίσω " +
          `δείχνουν και οι δύο τη θέση ${front}, οπότε η ουρά είναι κενή και δεν τυπώνεται ` +
          "τίποτα απολύτως."
        : "Η επιλογή 5 τυπώνει τα στοιχεία της ουράς, από το παλαιότερο: από τη θέση " +
          `${front}, όπου δείχνει ο δείκτης εμπρός, έως τη θέση ${last}, πριν από τη θέση ` +
          `${rear}, όπου δείχνει ο δείκτης πίσω. Οι άλλες θέσεις δεν ανήκουν στην ουρά.`,
    whyPrintArray: (n) =>
      `Η επιλογή 6 τυπώνει και τις ${n} θέσεις, από τη θέση 0 και μετά, όπου κι αν δείχνουν ` +
      "οι δείκτες: και όσες είναι εκτός ουράς.",
    fullTest: (rear, size, next, front, full) =>
      full
        ? `(${rear} + 1) % ${size} = ${next} = front: γεμάτη`
        : `(${rear} + 1) % ${size} = ${next} ≠ ${front} = front: όχι γεμάτη`,
    emptyTest: (front, rear, empty) =>
      empty ? `front ${front} = rear ${rear}: κενή` : `front ${front} ≠ rear ${rear}: όχι κενή`,
    score: (right, asked) => `Σωστές προβλέψεις: ${right} από ${asked}`,
    resetScore: "Μηδενισμός της βαθμολογίας",
    answerFirst: "Απαντήστε πρώτα στην ερώτηση: πατήστε μια θέση ή μια απάντηση.",
  },
};

// The word for key in the page's language, told what it tells.
export function t(key, ...args) {
  const word = WORDS[current][key];
  if (word === undefined) throw new Error(`no word for ${key} in ${current}`);
  return typeof word === "function" ? word(...args) : word;
}

// A word's parts as text: what it reads as, code and all.
export function plain(word) {
  if (typeof word === "string") return word;
  return word
    .map((part) =>
      typeof part === "string" ? part : (part.code ?? part.kbd ?? part.bold ?? part.text ?? ""),
    )
    .join("");
}

// A text that names the markers as the values panel does: front and rear
// as code, in either language.
export const withMarkerNames = (text) =>
  text.split(/\b(front|rear)\b/).map((part, i) => (i % 2 ? { code: part } : part));

// Puts a word into an element: strings as text, code as <code>, a key as
// <kbd>, bold as <b>, a swatch as the legend's coloured square, and other
// text with a class of its own in a <span>.
export function render(element, word) {
  if (typeof word === "string") {
    element.textContent = word;
    return;
  }
  element.replaceChildren(
    ...word.map((part) => {
      if (typeof part === "string") return part;
      const tag = part.code ? "code" : part.kbd ? "kbd" : part.bold ? "b" : "span";
      const node = document.createElement(tag);
      node.textContent = part.code ?? part.kbd ?? part.bold ?? part.text ?? "";
      if (part.className) node.className = part.className;
      if (part.swatch) node.className = `swatch ${part.swatch}`;
      return node;
    }),
  );
}
