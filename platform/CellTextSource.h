#pragma once
// A grid's source model that hands over a cell's shown text directly: the text its data() gives for
// Qt::DisplayRole, without a model index or a variant on the way. The grid takes it for every column it shows
// as the text comes (no number format, no text function of its own), when measuring and when painting.
#include <QString>
#include <QtGlobal>
#include <QtCore/qnamespace.h>

class CellTextSource {
public:
    // Header role giving the field name of a column, which a grid matches its columns on (any source model may
    // answer it; without it the grid takes the heading's text).
    enum { FieldNameRole = Qt::UserRole + 0x4644 };

    // The same bounds as data(): out of range gives an empty text.
    virtual QString cellText(int row, int column) const = 0;
    // A key for the text of a cell, when the source has one at hand: cells of one column with the same key show
    // the same text (cells with different keys may still show the same). False when there is none.
    virtual bool cellKey(int /*row*/, int /*column*/, quint64* /*key*/) const { return false; }
    // The text of a cell as UTF-8 bytes, when the source has them at hand (kept so, or written into scratch, which
    // holds at least kCellUtf8Scratch bytes): the same text cellText gives. False when it has not.
    static constexpr int kCellUtf8Scratch = 24;
    virtual bool cellUtf8(int /*row*/, int /*column*/, char* /*scratch*/, const char** /*data*/, int* /*size*/) const
    {
        return false;
    }

protected:
    ~CellTextSource() = default;
};
