#pragma once
// What the edition being built selects. Each program links exactly one edition library (editions/std or
// editions/net), which defines these.
#include <QString>

extern const bool IsNetworkEdition;

// Opens gConnection for the edition. Returns only with gConnection open; throws DbError when the
// database cannot be opened (start-up shows its failure box), or ends the program itself.
void OpenDatabase();

// "（网络版）" or "（标准版）".
QString EditionLabel();
