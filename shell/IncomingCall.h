#pragma once
// What the main window does when the telephone line reports a caller's number: while the sale form is open
// for a new order, the call is logged in Call, the form is cleared, the number goes into its telephone box and
// the customer is looked up by telephone. The standard edition ignores calls.
#include <QObject>
#include <QString>
#include <QTimer>

class IncomingCall : public QObject {
    Q_OBJECT
public:
    explicit IncomingCall(QObject* parent = nullptr);

    // The caller-ID event's handler (the number exactly as the line reported it).
    void Receive(const QString& number);

    // A call that arrives while the operator is saving or answering a box waits here until the form is idle.
    bool hasPending() const { return !mPending.isNull(); }
    static constexpr int RetryMs = 200;

private:
    void fillSaleForm();

    QString mPending;   // null: nothing waiting
    QTimer mRetry;
};
