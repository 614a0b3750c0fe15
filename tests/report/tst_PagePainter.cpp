// Drawing recorded pages: a job that keeps each text's glyphs from one page to the next draws exactly what
// the painter's own text layout draws, on screen and in a PDF file as a PDF reader shows it and copies its
// text: in every face (bold, italic, underlined, coloured), with kerning, accents, other scripts, right to
// left, tabs and spaces at the ends, and the same text in different faces on one page.
#include <QtTest>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/report/FileRenderers.h"
#include "platform/report/PagePainter.h"
#include "support/ExternalTools.h"

using namespace rpt;

namespace {

FontSpec Face(bool bold, bool italic, bool underline, QRgb color = qRgb(0, 0, 0), double size = 11)
{
    FontSpec spec;
    spec.Size = size;
    spec.Bold = bold;
    spec.Italic = italic;
    spec.Underline = underline;
    spec.Color = color;
    return spec;
}

// A page of the texts a report draws, each text more than once and in more than one face, so that a
// kept layout is drawn again and a layout kept for one face would show in another.
SnapshotPage SamplePage()
{
    const QStringList texts = {
        QStringLiteral("AVATAR Tea WAVE Yo"),           // kerning pairs
        QStringLiteral("Zoë Ångström, Łódź żółć"),         // accents
        QStringLiteral("Сотрудник Иванова"),               // Cyrillic
        QStringLiteral("山田 太郎"),                         // another font's glyphs
        QStringLiteral("שלום עולם 12"),                     // right to left
        QStringLiteral("  spaced at both ends  "),
        QStringLiteral("tab\tin the middle"),
        QStringLiteral("12/31/2019"),
        QStringLiteral("1,234.50"),
    };
    const QList<FontSpec> faces = {Face(false, false, false), Face(true, false, false), Face(false, true, false),
                                   Face(false, false, true), Face(true, false, true, qRgb(200, 0, 0), 14)};
    SnapshotPage page;
    double y = 0.6;
    for (int round = 0; round < 2; ++round)
        for (const FontSpec &face : faces)
            for (qsizetype t = 0; t < texts.size(); t += 2) {
                for (qsizetype column = 0; column < 2 && t + column < texts.size(); ++column) {
                    TextRun run;
                    run.X = 0.5 + column * 3.8;
                    run.Y = y;
                    run.Text = texts.at(t + column);
                    run.Font = face;
                    page.Texts << run;
                }
                y += 0.2;
            }
    return page;
}

// The page drawn on an image of `dpi` pixels per inch, with the fonts kept over the job or drawn afresh.
QImage Drawn(const SnapshotPage &page, int dpi, PageFonts *fonts)
{
    QImage image(int(page.Width * dpi), int(page.Height * dpi), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, dpi, fonts);
    return image;
}

// The page as a PDF of the painter's own layout: what the PDF file was before it kept any glyphs.
bool LaidOutAfresh(const SnapshotPage &page, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(page.Width, page.Height), QPageSize::Inch), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PaintPage(painter, page, writer.resolution());
    return painter.end();
}

// A PDF reader's picture of every page of `pdf`, in grey, one file a page.
QByteArray Rasterized(const QString &pdf, const QString &prefix)
{
    QProcess raster;
    raster.start(Tool("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"), pdf, prefix});
    if (!raster.waitForFinished() || raster.exitCode() != 0)
        return {};
    QByteArray pixels;
    for (const QFileInfo &file : QDir(QFileInfo(prefix).absolutePath()).entryInfoList({QFileInfo(prefix).fileName() + "*.pgm"},
                                                                                     QDir::Files, QDir::Name)) {
        QFile pgm(file.absoluteFilePath());
        if (!pgm.open(QIODevice::ReadOnly))
            return {};
        pixels += pgm.readAll();
    }
    return pixels;
}

QString CopiedText(const QString &pdf)
{
    return ToolOutput("pdftotext", {pdf, QStringLiteral("-")});
}

} // namespace

class TestPagePainter : public QObject {
    Q_OBJECT

private slots:
    void keptGlyphsDrawWhatTheLayoutDraws()
    {
        const SnapshotPage page = SamplePage();
        const QImage afresh = Drawn(page, 150, nullptr);
        PageFonts kept(true);
        // The first drawing lays every text out and keeps it; the second draws only kept glyphs.
        QCOMPARE(Drawn(page, 150, &kept), afresh);
        QCOMPARE(Drawn(page, 150, &kept), afresh);
    }

    void pdfWithKeptGlyphsReadsAsBefore()
    {
        if (Tool("pdftoppm").isEmpty() || Tool("pdftotext").isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir dir;
        PageSnapshot snapshot;
        snapshot.Title = QStringLiteral("Glyphs");
        for (int p = 0; p < 3; ++p)
            snapshot.Pages.append(SamplePage());
        const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
        QString error;
        QVERIFY2(RenderPdf(snapshot, kept, &error), qPrintable(error));
        const QString afresh = dir.filePath(QStringLiteral("afresh.pdf"));
        QVERIFY(LaidOutAfresh(SamplePage(), afresh));

        const QByteArray before = Rasterized(afresh, dir.filePath(QStringLiteral("afresh")));
        const QByteArray after = Rasterized(kept, dir.filePath(QStringLiteral("kept")));
        QVERIFY(!before.isEmpty());
        QCOMPARE(after.size(), before.size() * 3);
        for (int p = 0; p < 3; ++p)
            QVERIFY2(after.mid(p * before.size(), before.size()) == before, qPrintable(QStringLiteral("page %1 differs").arg(p + 1)));

        const QString text = CopiedText(afresh);
        QVERIFY(text.contains(QStringLiteral("Zoë Ångström")));
        QCOMPARE(CopiedText(kept), QStringList(3, text).join(QString()));
    }
};

QTEST_MAIN(TestPagePainter)
#include "tst_PagePainter.moc"
