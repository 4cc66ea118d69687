#include "Module1.h"

#include "frmInput.h"

#include "app/toolkit/CommandButton.h"
#include "app/toolkit/Locale.h"
#include "app/toolkit/TextBox.h"

#include "dish/InputChecks.h"

namespace orvanta {

void CheckEnterKey(frmInput& form, int keyAscii)
{
    const std::string sep = DecimalSeparator();
    const bool numbers = IsNumber(form.txtDiameter()->text().toStdString(), sep)
                         && IsNumber(form.txtDepth()->text().toStdString(), sep);
    if (keyAscii == 13 && numbers) form.btnCalculate()->click();
}

}  // namespace orvanta
