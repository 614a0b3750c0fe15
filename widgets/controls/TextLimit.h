#pragma once

class QLineEdit;

// The length limit of a name box, in the UTF-16 units its column holds, kept by whole characters: what
// is typed, pasted or set into the box is composed (NFC) and cut between two user-perceived characters,
// so the box never holds half a character or a letter without its accent, and what the record saves is
// exactly what the box shows. Typed or pasted text that does not fit loses its own end (the text after
// the cursor stays), as a box with a plain maximum length does. Used instead of QLineEdit::setMaxLength,
// which cuts by units.
void SetTextLimit(QLineEdit *edit, int units);

// The limit SetTextLimit gave the box; 0 when it has none.
int TextLimit(const QLineEdit *edit);
