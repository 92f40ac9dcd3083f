#pragma once
// The settings dialog's two choosers, ColorDialog1 and OpenDialog1. Each
// offers its current value and keeps the user's choice only when confirmed,
// so a cancelled run gives back what it offered. The run itself is replaceable
// so that tests never wait for a click.

#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "core/store/VobiControlRegistry.h"

class QWidget;

class ColorChooser {
public:
    // Returns the confirmed colour, or nothing when cancelled.
    using Runner = std::function<std::optional<TColor>(TColor offered, QWidget* parent)>;

    TColor Color = 0x00FF0000;  // blue, whatever the head colour is
    Runner Run;                 // empty: Qt's colour dialog

    bool Execute(QWidget* parent);
};

class FileChooser {
public:
    // Returns the confirmed file (UTF-8 path), or nothing when cancelled.
    using Runner = std::function<std::optional<std::string>(const std::string& offered, const QStringList& filters, QWidget* parent)>;

    std::string FileName;  // empty in a new dialog
    QStringList Filters;   // Qt name filters; the first is selected
    Runner Run;            // empty: Qt's file dialog

    bool Execute(QWidget* parent);
};
