#pragma once
// The days field's rule: nothing but digits can be typed, pasted or dropped
// in, whatever the field holds. A value the program puts in (a stored value
// that is not all digits) is shown as it is; an edit may remove its other
// characters but never add one.
//
// A plain digits-only validator is not enough: a line edit only undoes an
// edit that makes valid text invalid, so once an invalid stored value is
// shown every later keystroke would be let through.

#include <QString>
#include <QValidator>

namespace kv {

class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    explicit DigitsValidator(QObject* parent = nullptr);

    // The field's text as it now stands, against which the next edit is
    // judged. Called before the program sets the text and after every change.
    void TakeText(const QString& text);

    // Acceptable when all digits; Intermediate when the edit from the text
    // taken last inserted only digits (the line edit keeps it); else Invalid
    // (the line edit undoes the edit).
    State validate(QString& input, int& pos) const override;

private:
    QString m_text;
};

} // namespace kv
