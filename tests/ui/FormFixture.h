#pragma once

#include "app/Application.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace vardel::test {

// A shown configurator window, as the application creates it, with a fresh working directory.
struct FormFixture {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    TApplication application{"/usr/bin/Vardel"};
    std::unique_ptr<TForm1> form;

    FormFixture() {
        QDir::setCurrent(dir.path());
        application.Initialize();
        form = std::make_unique<TForm1>(application);
        form->show();
        form->activateWindow();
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
