#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/settings/AppSettings.h"
#include "reports/PrinterRender.h"

// Stands in for the print system: a list of printers, the system's default among them (none when empty)
// and a printer that prints into a PDF file.
struct FakePrinters {
    explicit FakePrinters(QStringList names, QString output, QString defaultName = {})
    {
        m_list = SetPrinterListLookup([names] { return names; });
        m_default = SetDefaultPrinterLookup([defaultName]() -> std::optional<QString> {
            if (defaultName.isEmpty())
                return std::nullopt;
            return defaultName;
        });
        m_factory = SetPrinterFactory([this, output](const QString &name) {
            Chosen = name;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return printer;
        });
    }
    ~FakePrinters()
    {
        SetPrinterListLookup(m_list);
        SetDefaultPrinterLookup(m_default);
        SetPrinterFactory(m_factory);
    }
    QString Chosen;
    PrinterListLookup m_list;
    DefaultPrinterLookup m_default;
    PrinterFactory m_factory;
};
