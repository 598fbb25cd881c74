#pragma once
// A grid's source model that hands over a cell's shown text directly: the text its data() gives for
// Qt::DisplayRole, without a model index or a variant on the way. The grid takes it for every column it shows
// as the text comes (no number format, no text function of its own), when measuring and when painting.
#include <QString>
#include <QtCore/qnamespace.h>

class CellTextSource {
public:
    // Header role giving the field name of a column, which a grid matches its columns on (any source model may
    // answer it; without it the grid takes the heading's text).
    enum { FieldNameRole = Qt::UserRole + 0x4644 };

    // The same bounds as data(): out of range gives an empty text.
    virtual QString cellText(int row, int column) const = 0;

protected:
    ~CellTextSource() = default;
};
