#pragma once

#include "app/Application.h"
#include "ui/MainWindow.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace vardel::test {

// A shown configurator window, as the application creates it (the form below its menu bar), with a
// fresh working directory.
struct FormFixture {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    TApplication application{"/usr/bin/Vardel"};
    std::unique_ptr<TMainWindow> mainWindow;
    TForm1* form = nullptr;

    FormFixture() {
        QDir::setCurrent(dir.path());
        application.Initialize();
        mainWindow = std::make_unique<TMainWindow>(application);
        form = &mainWindow->Form();
        mainWindow->show();
        mainWindow->activateWindow();
    }
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;
    FormFixture(FormFixture&&) = delete;
    FormFixture& operator=(FormFixture&&) = delete;
    ~FormFixture() { QDir::setCurrent(previousDir); }

    template <class Control> Control* Find(const QString& name) const {
        return form->findChild<Control*>(name);
    }
    [[nodiscard]] QString ConfigPath() const { return dir.filePath("config.eep"); }
};

} // namespace vardel::test
