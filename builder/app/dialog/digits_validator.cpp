#include "builder/app/dialog/digits_validator.h"

#include <algorithm>

namespace kv {

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool AllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), IsDigit);
}

} // namespace

DigitsValidator::DigitsValidator(QObject* parent) : QValidator(parent) {}

void DigitsValidator::TakeText(const QString& text)
{
    m_text = text;
}

QValidator::State DigitsValidator::validate(QString& input, int&) const
{
    if (AllDigits(input))
        return Acceptable;
    // An edit replaces one stretch of the text: what lies between the parts
    // the two texts share at the start and at the end is what it put in.
    const qsizetype shorter = std::min(input.size(), m_text.size());
    qsizetype head = 0;
    while (head < shorter && input[head] == m_text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && input[input.size() - 1 - tail] == m_text[m_text.size() - 1 - tail])
        ++tail;
    const QStringView inserted = QStringView(input).mid(head, input.size() - head - tail);
    return AllDigits(inserted) ? Intermediate : Invalid;
}

} // namespace kv
