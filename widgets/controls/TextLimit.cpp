#include "widgets/controls/TextLimit.h"

#include "platform/text/TextCut.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class TWholeCharacterLimit : public QValidator {
public:
    TWholeCharacterLimit(int units, QObject *parent) : QValidator(parent), Units(units) {}

    State validate(QString &input, int &pos) const override
    {
        if (input.size() <= Units)
            return Acceptable;
        // The text before the cursor is what was just typed, pasted or set; what follows stays whole.
        pos = std::clamp(pos, 0, int(input.size()));
        const QString after = input.mid(pos).normalized(QString::NormalizationForm_C);
        if (after.size() >= Units) {
            input = CutToWidth(input, Units);
            pos = int(input.size());
            return Acceptable;
        }
        const QString before = CutToWidth(QStringView(input).first(pos), Units - after.size());
        input = before + after;
        pos = int(before.size());
        return Acceptable;
    }

    const int Units;
};

} // namespace

void SetTextLimit(QLineEdit *edit, int units)
{
    // The unit limit of the box itself stays off: it would cut inside a character before the rule runs.
    edit->setMaxLength(32767);
    edit->setValidator(new TWholeCharacterLimit(units, edit));
    edit->setText(edit->text());
}

int TextLimit(const QLineEdit *edit)
{
    const auto *limit = dynamic_cast<const TWholeCharacterLimit *>(edit->validator());
    return limit ? limit->Units : 0;
}
