#include "RunBars.h"

#include "DisplayText.h"
#include "RunHints.h"

namespace {

// The mark of a total that misses folders it could not read: "at least".
const QString kAtLeast = QStringLiteral("\u2265 ");

} // namespace

QString TRunBars::Lead(std::size_t i) const
{
    return (Hints->Incomplete(i) ? kAtLeast : QString()) + DisplayText(Hints->Bars[i].Lead);
}

std::string TRunBars::LeadKey(std::size_t i) const
{
    return (Hints->Incomplete(i) ? "+" : "-") + Hints->Bars[i].Lead;
}
