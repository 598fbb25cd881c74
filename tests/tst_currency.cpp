// Fixed-point amounts: parsing, rounding rules, products, formatting and capital numerals.
#include "Capital.h"
#include "Currency.h"

#include <QtTest>
#include <random>

// Table-driven QtTest cases for Currency and the capital-numeral helpers. Each *_data slot fills a
// table, and QtTest runs the matching slot once per row, reading the columns with QFETCH.
class tst_currency : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void roundHalfEven_data();
    void roundHalfEven();
    void multiply_data();
    void multiply();
    void format_data();
    void format();
    void fromDoubleAndVariant();
    void capital_data();
    void capital();
    void digitToCapital();
};

void tst_currency::parse_data()
{
    // The raw column is the stored integer, four decimals of fixed point. For example, "12" gives
    // 120000 and "-3.5" gives -35000, as the first rows show.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("whole") << "12" << true << qint64(120000);
    QTest::newRow("negative fraction") << "-3.5" << true << qint64(-35000);
    QTest::newRow("groups") << "1,234.56" << true << qint64(12345600);
    // The yuan sign is accepted before the digits, and "12.00" keeps the same raw as "12".
    QTest::newRow("yuan sign") << "￥12.00" << true << qint64(120000);
    // The minus sign goes before the yuan sign, and group commas are accepted together with both.
    QTest::newRow("negative yuan") << "-￥1,000" << true << qint64(-10000000);
    QTest::newRow("blanks around") << "  7.25 " << true << qint64(72500);
    QTest::newRow("leading point") << ".5" << true << qint64(5000);
    // A fifth decimal is rounded away, not truncated. 0.00005 is exactly half a step, so it
    // becomes raw 1, and the negative row mirrors it to -1. In 1.23454 the fifth digit 4 is below
    // half, so the raw stays 12345.
    QTest::newRow("five decimals half up") << "0.00005" << true << qint64(1);
    QTest::newRow("five decimals half away, negative") << "-0.00005" << true << qint64(-1);
    QTest::newRow("five decimals below half") << "1.23454" << true << qint64(12345);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("word") << "abc" << false << qint64(0);
    QTest::newRow("trailing letters") << "12abc" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    // "1,234.56" parses but "12,34" does not, so a comma is not simply skipped. Its position is
    // checked.
    QTest::newRow("misplaced group") << "12,34" << false << qint64(0);
    QTest::newRow("only sign") << "-" << false << qint64(0);
    QTest::newRow("double sign") << "--1" << false << qint64(0);
    // Twenty whole digits cannot be held once scaled by 10000 in a qint64, so the parse must
    // report failure instead of wrapping.
    QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
}

void tst_currency::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    // The target starts at 42 so that the failure branch can prove parse leaves it untouched
    // rather than zeroing it.
    Currency c = Currency::fromInt(42);
    QCOMPARE(Currency::parse(text, &c), ok);
    if (ok) QCOMPARE(c.raw(), raw);
    else QCOMPARE(c, Currency::fromInt(42));   // untouched on failure
}

void tst_currency::roundHalfEven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("whole");
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 1234.5 gives 1234, 1235.5
    // gives 1236. Anything past the half, such as 2.5001, goes up. Negatives mirror this, so -2.5
    // gives -2 and -0.6 gives -1.
    QTest::newRow("2.5") << "2.5" << qint64(2);
    QTest::newRow("3.5") << "3.5" << qint64(4);
    QTest::newRow("1234.5") << "1234.5" << qint64(1234);
    QTest::newRow("1235.5") << "1235.5" << qint64(1236);
    QTest::newRow("2.5001") << "2.5001" << qint64(3);
    QTest::newRow("2.4999") << "2.4999" << qint64(2);
    QTest::newRow("-2.5") << "-2.5" << qint64(-2);
    QTest::newRow("-3.5") << "-3.5" << qint64(-4);
    QTest::newRow("-0.6") << "-0.6" << qint64(-1);
    QTest::newRow("0") << "0" << qint64(0);
}

void tst_currency::roundHalfEven()
{
    QFETCH(QString, text);
    QFETCH(qint64, whole);
    Currency c;
    QVERIFY(Currency::parse(text, &c));
    // roundHalfEven yields a whole count of units as qint64, compared against the whole column.
    QCOMPARE(c.roundHalfEven(), whole);
}

void tst_currency::multiply_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    // The product is brought back to four decimals half away from zero. 0.0005 × 0.5 = 0.00025
    // becomes 0.0003, and its negative becomes -0.0003. 0.3333² = 0.11108889 is below the half, so
    // it becomes 0.1111.
    QTest::newRow("price times quantity") << "12.5" << "3" << "37.5";
    QTest::newRow("rounds half away") << "0.0005" << "0.5" << "0.0003";
    QTest::newRow("negative half away") << "-0.0005" << "0.5" << "-0.0003";
    QTest::newRow("below half") << "0.3333" << "0.3333" << "0.1111";
    // A product near ten billion whole units. toString prints no trailing zeros, so
    // 9999999999.9000 shows as "9999999999.9".
    QTest::newRow("large") << "9999999.9999" << "1000" << "9999999999.9";
}

void tst_currency::multiply()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    Currency x, y;
    QVERIFY(Currency::parse(a, &x) && Currency::parse(b, &y));
    // Comparing the text covers both the rounding of the product and toString's trimmed form.
    QCOMPARE((x * y).toString(), product);
}

void tst_currency::format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QString>("expected");
    // toFixed rounds to the given decimals, half away from zero, and pads with zeros ("5" gives
    // "5.00"). It adds comma groups only when groups is true.
    QTest::newRow("##,##0.00") << "1234.5" << 2 << true << "1,234.50";
    QTest::newRow("millions") << "1234567.891" << 2 << true << "1,234,567.89";
    QTest::newRow("half away at two decimals") << "0.125" << 2 << false << "0.13";
    QTest::newRow("negative half away") << "-0.125" << 2 << false << "-0.13";
    QTest::newRow("small") << "5" << 2 << true << "5.00";
    // 999.5 at zero decimals rounds to 1000 first, and only then gets its group comma, giving
    // "1,000".
    QTest::newRow("no decimals") << "999.5" << 0 << true << "1,000";
    QTest::newRow("negative groups") << "-1234" << 2 << true << "-1,234.00";
    // -0.001 rounds to zero at two decimals and prints without a minus sign.
    QTest::newRow("rounds to zero") << "-0.001" << 2 << false << "0.00";
}

void tst_currency::format()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, groups);
    QFETCH(QString, expected);
    Currency c;
    QVERIFY(Currency::parse(text, &c));
    QCOMPARE(c.toFixed(decimals, groups), expected);
}

void tst_currency::fromDoubleAndVariant()
{
    // Doubles from the database: the nearest ten-thousandth, not a truncation of 0.1499999...
    QCOMPARE(Currency::fromDouble(0.15).toString(), QStringLiteral("0.15"));
    // The double 1234.5678 lands on raw 12345678, its nearest ten-thousandth.
    QCOMPARE(Currency::fromDouble(1234.5678).raw(), qint64(12345678));
    QCOMPARE(Currency::fromDouble(0.00005).raw(), qint64(1));
    // -2.675 has no exact double, yet its three decimals come back intact.
    QCOMPARE(Currency::fromDouble(-2.675).toString(), QStringLiteral("-2.675"));
    // The two amounts are added as raw integers, 1000 + 2000 = 3000. The sum is therefore "0.3",
    // not the double sum's long tail.
    QCOMPARE((Currency::fromDouble(0.1) + Currency::fromDouble(0.2)).toString(), QStringLiteral("0.3"));
    QCOMPARE(Currency::fromDouble(12.0).toString(), QStringLiteral("12"));
    // Whatever way the conversion takes, it gives the amount of the double's shortest decimal text: amounts of
    // four decimals and fewer, more decimals, halves, large and tiny values, either sign.
    std::mt19937_64 rng(11);
    // The seeded generator (seed 11) makes every run test the same values.
    std::uniform_int_distribution<qint64> raw(-qint64(1e15), qint64(1e15));
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 20000; ++i) {
        // Shifting by i % 40 shrinks the range by up to 2^39. The loop therefore covers magnitudes
        // from about 1e15 down to a few thousand.
        const qint64 r = raw(rng) >> (i % 40);
        // The five doubles per round are: an exact four-decimal amount, an arbitrary double, a
        // seven-decimal value needing rounding, a value near a fifth-decimal half, and a large
        // value that is often out of range.
        for (const double d : {double(r) / Currency::Scale, any(rng), double(r) / 1e7, double(r) / 1e4 + 0.00005,
                               double(r) * 1e3}) {
            Currency viaText;
            // The reference is parse applied to the double's 15-significant-digit text. fromDouble
            // must reach the same raw by whatever route it takes.
            const bool parsed = Currency::parse(QString::number(d, 'g', 15), &viaText);
            if (!parsed) continue;   // out of the range of amounts
            QCOMPARE(Currency::fromDouble(d).raw(), viaText.raw());
        }
    }

    bool ok = false;
    // A null variant counts as a valid zero. A string variant goes through parse, so "1,000.5" is
    // accepted.
    QCOMPARE(Currency::fromVariant(QVariant(), &ok), Currency());
    QVERIFY(ok);
    QCOMPARE(Currency::fromVariant(QStringLiteral("1,000.5"), &ok).toString(), QStringLiteral("1000.5"));
    QVERIFY(ok);
    // An integer variant is taken as whole units, so 7 gives fromInt(7), not raw 7.
    QCOMPARE(Currency::fromVariant(QVariant(qint64(7)), &ok), Currency::fromInt(7));
    // toVariant followed by fromVariant keeps the raw value, even at raw 5.
    QCOMPARE(Currency::fromVariant(Currency::fromRaw(5).toVariant(), &ok).raw(), qint64(5));
    // Text that does not parse gives zero and clears ok.
    QCOMPARE(Currency::fromVariant(QStringLiteral("x"), &ok), Currency());
    QVERIFY(!ok);

    // Text round trip keeps every amount exactly.
    for (qint64 raw : {qint64(1), qint64(-1), qint64(123456789), qint64(-50000), Q_INT64_C(922337203685477)}) {
        Currency back;
        // The largest raw listed, 922337203685477, is the whole part of the qint64 maximum divided
        // by 10000.
        QVERIFY(Currency::parse(Currency::fromRaw(raw).toString(), &back));
        QCOMPARE(back.raw(), raw);
    }
}

void tst_currency::capital_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    // A zero amount expects a single blank. Amounts below one yuan still begin with the yuan
    // character.
    const char* const rows[][2] = {
        {"0", " "},
        {"0.5", "元伍角"},
        {"0.05", "元伍分"},
        {"0.001", "元零分"},
        {"1", "壹元"},
        {"10", "壹拾元"},
        {"101", "壹佰零壹元"},
        {"110", "壹佰壹拾元"},
        {"1001", "壹仟零壹元"},
        {"10001", "壹万零壹元"},
        {"10100", "壹万零壹佰元"},
        {"20030", "贰万零叁拾元"},
        {"100000", "壹拾万元"},
        {"105000", "壹拾万伍仟元"},
        {"1005000", "壹佰万伍仟元"},
        {"1010000", "壹佰零壹万元"},
        {"1011000", "壹佰零壹万壹仟元"},
        {"1001234", "壹佰万壹仟贰佰叁拾肆元"},
        {"3060.7", "叁仟零陆拾元柒角"},
        {"12.04", "壹拾贰元肆分"},
        {"12.34", "壹拾贰元叁角肆分"},
        {"12.345", "壹拾贰元叁角肆分"},
        {"12.349", "壹拾贰元叁角肆分"},
        {"12.505", "壹拾贰元伍角零分"},
        {"12.5", "壹拾贰元伍角"},
        {"-1234.56", "负壹仟贰佰叁拾肆元伍角陆分"},
        {"-3", "负叁元"},
        {"7.04", "柒元肆分"},
        {"99999999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // Nine digits and more: a 亿 group, no digit dropped; an all-zero 万 group writes no 万.
        {"100000000", "壹亿元"},
        {"100000001", "壹亿零壹元"},
        {"100010000", "壹亿零壹万元"},
        {"123456789", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元"},
        {"-123456789.5", "负壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元伍角"},
        {"1234567890123", "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元"},
    };
    // The amount text doubles as the row name. The literals are UTF-8 char arrays, hence fromUtf8.
    for (const auto& r : rows) QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
}

void tst_currency::capital()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    Currency c;
    QVERIFY(Currency::parse(amount, &c));
    QCOMPARE(MoneyToCapital(c), words);
}

void tst_currency::digitToCapital()
{
    const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // The numerals string is indexed by digit, so index d is the numeral for d.
    for (int d = 0; d <= 9; ++d) QCOMPARE(DigitToCapital(d), QString(numerals[d]));
    // Digits outside 0 to 9 give an empty string on both sides.
    QCOMPARE(DigitToCapital(-1), QString());
    QCOMPARE(DigitToCapital(10), QString());
}

// No QApplication is created because nothing in this test needs widgets.
QTEST_APPLESS_MAIN(tst_currency)
#include "tst_currency.moc"
