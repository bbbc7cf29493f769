#pragma once
#include <QString>

// A name as a hint shows it: each invisible format or separator character
// (bidi controls, zero-width characters, line and paragraph separators,
// U+FEFF; see Utf8::IsInvisibleFormat) becomes a visible mark such as
// "[U+202E]", so that "bidi\u202Egpj.exe" cannot pass for "bidiexe.jpg".
QString WithVisibleMarks(const QString &name);

// Whether the name holds any such character.
bool HasInvisibleMarks(const QString &name);
