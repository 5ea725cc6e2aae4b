#pragma once

#include <QString>

// The number a text begins with, as the entry fields read their text:
// leading blanks are skipped, then an optional sign, digits with an
// optional decimal point and an optional exponent are read with "." as the
// separator; text that does not begin with a number, and empty text, give 0.
double leadingNumber(const QString& text);
