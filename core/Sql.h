#pragma once
// A statement text with '?' placeholders and the values bound to them, in order.
// Values never enter the text: joining two Sql values joins their texts and their value lists.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>

// True for the integer types a bound value or a fetched cell can carry.
inline bool IsIntegerMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

class Sql {
public:
    Sql() = default;
    Sql(const char* text) : mText(QString::fromUtf8(text)) {}
    Sql(const QString& text) : mText(text) {}
    Sql(const QString& text, const QVariantList& values) : mText(text), mValues(values) {}
    Sql(const char* text, const QVariantList& values) : mText(QString::fromUtf8(text)), mValues(values) {}

    const QString& text() const { return mText; }
    const QVariantList& values() const { return mValues; }
    bool isEmpty() const { return mText.trimmed().isEmpty(); }

    // Appends a '?' to the text and binds v to it.
    Sql& bind(const QVariant& v) { mText += QLatin1Char('?'); mValues << v; return *this; }
    // Binds v to a '?' the text already holds.
    Sql& value(const QVariant& v) { mValues << v; return *this; }

    Sql& operator+=(const Sql& o) { mText += o.mText; mValues += o.mValues; return *this; }
    Sql& operator+=(const QString& t) { mText += t; return *this; }
    Sql& operator+=(const char* t) { mText += QString::fromUtf8(t); return *this; }
    friend Sql operator+(Sql a, const Sql& b) { a += b; return a; }
    friend Sql operator+(Sql a, const QString& b) { a += b; return a; }
    friend Sql operator+(Sql a, const char* b) { a += b; return a; }

    bool operator==(const Sql& o) const { return mText == o.mText && mValues == o.mValues; }
    bool operator!=(const Sql& o) const { return !(*this == o); }

    void clear() { mText.clear(); mValues.clear(); }

private:
    QString mText;
    QVariantList mValues;
};
