/*
 * Lets the user pick a colour or a file, starting from the value the chooser holds. Each Execute
 * obtains an optional result, from Run when it is set and otherwise from a modal Qt dialog, and
 * overwrites the held value only when there is a result.
 */
#include "Choosers.h"

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>

#include "platform/ImageCanvas.h"

using platform::FromQColor;
using platform::ToQColor;

namespace {

std::optional<TColor> RunColorDialog(TColor offered, QWidget* parent)
{
    QColorDialog dialog(ToQColor(offered), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FromQColor(dialog.selectedColor());
}

std::optional<std::string> RunFileDialog(const std::string& offered, const QStringList& filters, QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Like the open dialog it stands for, a typed name need not exist: the
    // wave device answers for it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    // With an empty name nothing is preselected and the dialog keeps its own starting state.
    if (!offered.empty()) dialog.selectFile(QString::fromStdString(offered));
    // Acceptance without a file counts as cancelling, which also keeps first() off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

bool ColorChooser::Execute(QWidget* parent)
{
    const std::optional<TColor> chosen = Run ? Run(Color, parent) : RunColorDialog(Color, parent);
    if (chosen) Color = *chosen;
    return chosen.has_value();
}

bool FileChooser::Execute(QWidget* parent)
{
    const std::optional<std::string> chosen = Run ? Run(FileName, Filters, parent) : RunFileDialog(FileName, Filters, parent);
    if (chosen) FileName = *chosen;
    // False means cancelled, with FileName left as it was.
    return chosen.has_value();
}
