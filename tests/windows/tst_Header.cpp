/*
 * Tests TQMHeaderControl and its sections: the bounds on a width, the sharing of free width among
 * AutoSize sections, clicks, divider tracking, reordering by drag, images beside captions, and
 * copying of sections. Tests of mouse input and painting use MakeHeader, which returns a shown
 * header, while others build one that is never shown. Mouse positions are pixels from the header's
 * left edge, so they depend on the section widths given to MakeHeader. The sort arrows come from
 * LoadSortImages, and their pixels are checked both in the image list and as painted.
 */
#include <QtTest>

#include "widgets/controls/ImageList.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/SortImages.h"

namespace {
// One call of OnSectionTrack, kept by value so the whole sequence can be checked after the drag.
struct TrackCall {
    int section;
    int width;
    TSectionTrackState state;
};
}

class TestHeader : public QObject {
    Q_OBJECT
private:
    // A shown header of `width` pixels with sections of the given widths.
    static std::unique_ptr<TQMHeaderControl> MakeHeader(int width, const QList<int> &widths)
    {
        auto header = std::make_unique<TQMHeaderControl>();
        header->resize(width, 20);
        for (int w : widths)
            header->Sections().Add()->SetWidth(w);
        header->show();
        // Warns instead of using QVERIFY, whose plain return does not fit a function that returns
        // a value.
        if (!QTest::qWaitForWindowExposed(header.get()))
            qWarning("the header was not shown");
        return header;
    }

private slots:
    void widthBounds_data()
    {
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expMin");
        QTest::addColumn<int>("expMax");
        QTest::addColumn<int>("expWidth");
        QTest::newRow("below min") << 30 << 100 << 10 << 30 << 100 << 30;
        QTest::newRow("above max") << 0 << 40 << 90 << 0 << 40 << 40;
        // 10000 is the highest maximum a section takes: 20000 becomes 10000, and the width of
        // 12000 is then cut to it.
        QTest::newRow("max cut to 10000") << 0 << 20000 << 12000 << 0 << 10000 << 10000;
        QTest::newRow("negative min") << -5 << 100 << 20 << 0 << 100 << 20;
        // The minimum of 200 is cut to the maximum of 100, which leaves 100 as the one width
        // allowed, so 60 is raised to it.
        QTest::newRow("min above max is cut") << 200 << 100 << 60 << 100 << 100 << 100;
    }
    void widthBounds()
    {
        QFETCH(int, minWidth);
        QFETCH(int, maxWidth);
        QFETCH(int, width);
        TQMHeaderControl header;
        TQMHeaderSection *s = header.Sections().Add();
        // The maximum goes first because the minimum is cut to the maximum in force when it is
        // set.
        s->SetMaxWidth(maxWidth);
        s->SetMinWidth(minWidth);
        s->SetWidth(width);
        QTEST(s->MinWidth(), "expMin");
        QTEST(s->MaxWidth(), "expMax");
        QTEST(s->Width(), "expWidth");
    }

    void boundsReapplyWidth()
    {
        TQMHeaderControl header;
        TQMHeaderSection *s = header.Sections().Add();
        s->SetWidth(80);
        // Setting a bound applies it at once to the current width: 80 becomes 60 without another
        // SetWidth.
        s->SetMaxWidth(60);
        QCOMPARE(s->Width(), 60);
        s->SetMaxWidth(5); // below the minimum of 0 is impossible; 5 stays
        s->SetMinWidth(20); // raised above the maximum: cut to it
        QCOMPARE(s->MinWidth(), 5);
        QCOMPARE(s->Width(), 5);
    }

    void autoSizeSharing_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<QList<int>>("fixedWidths");     // -1: an AutoSize section
        QTest::addColumn<QList<int>>("maxWidths");
        QTest::addColumn<QList<int>>("expected");
        // 100 / 3 is 33 with 1 left over, and the leftover pixel goes to the first section.
        QTest::newRow("remainder to first") << 100 << QList<int>{-1, -1, -1} << QList<int>{10000, 10000, 10000}
                                            << QList<int>{34, 33, 33};
        // An even share would be 33, but the middle section stops at 20; the remaining 80 are
        // split into 40 and 40.
        QTest::newRow("capped one leaves rest") << 100 << QList<int>{-1, -1, -1} << QList<int>{10000, 20, 10000}
                                                << QList<int>{40, 20, 40};
        // 200 - 60 leaves 140, or 70 for each of the two AutoSize sections.
        QTest::newRow("fixed section subtracted") << 200 << QList<int>{60, -1, -1}
                                                  << QList<int>{10000, 10000, 10000} << QList<int>{60, 70, 70};
        QTest::newRow("no autosize keeps widths") << 300 << QList<int>{60, 70} << QList<int>{10000, 10000}
                                                  << QList<int>{60, 70};
        // 50 - 80 is -30, and the AutoSize section gets 0 instead of a negative width.
        QTest::newRow("nothing free clamps at zero") << 50 << QList<int>{80, -1} << QList<int>{10000, 10000}
                                                     << QList<int>{80, 0};
    }
    void autoSizeSharing()
    {
        QFETCH(int, clientWidth);
        QFETCH(QList<int>, fixedWidths);
        QFETCH(QList<int>, maxWidths);
        QFETCH(QList<int>, expected);
        TQMHeaderControl header;
        header.resize(clientWidth, 20);
        for (int i = 0; i < fixedWidths.size(); ++i) {
            TQMHeaderSection *s = header.Sections().Add();
            s->SetMaxWidth(maxWidths[i]);
            if (fixedWidths[i] < 0)
                s->SetAutoSize(true);
            else
                s->SetWidth(fixedWidths[i]);
        }
        // Widths are read once the loop is done, because a section added later takes part of the
        // free width from the earlier ones.
        QList<int> widths;
        for (int i = 0; i < header.Sections().Count(); ++i)
            widths << header.Sections()[i]->Width();
        QCOMPARE(widths, expected);
    }

    void autoSizeFollowsResize()
    {
        auto header = MakeHeader(100, {40});
        // The free width is 100 - 40 = 60 here, and 250 - 40 = 210 after the resize, with no call
        // on the section in between.
        header->Sections().Add()->SetAutoSize(true);
        QCOMPARE(header->Sections()[1]->Width(), 60);
        header->resize(250, 20);
        QCOMPARE(header->Sections()[1]->Width(), 210);
    }

    void clickRespectsAllowClick()
    {
        auto header = MakeHeader(300, {100, 100});
        header->Sections()[0]->SetAllowClick(false);
        QList<int> clicked;
        QList<int> resized;
        header->OnSectionClick = [&](TQMCustomHeaderControl *, TQMHeaderSection *s) { clicked << s->Index(); };
        header->OnSectionResize = [&](TQMCustomHeaderControl *, TQMHeaderSection *s) { resized << s->Index(); };

        // The sections span 0 to 99 and 100 to 199, so x = 40 lies in the unclickable one and x =
        // 140 in the other.
        QTest::mouseClick(header.get(), Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(clicked.isEmpty());
        QTest::mouseClick(header.get(), Qt::LeftButton, {}, QPoint(140, 10));
        QCOMPARE(clicked, QList<int>{1});

        // the divider of the unclickable section still resizes it
        QTest::mousePress(header.get(), Qt::LeftButton, {}, QPoint(100, 10));
        // The press took hold of the divider at x = 100, so moving 30 pixels right makes the
        // section 130 wide.
        QTest::mouseMove(header.get(), QPoint(130, 10));
        QTest::mouseRelease(header.get(), Qt::LeftButton, {}, QPoint(130, 10));
        QCOMPARE(header->Sections()[0]->Width(), 130);
        QVERIFY(resized.contains(0));
        // Ending a divider drag must not count as a click.
        QCOMPARE(clicked, QList<int>{1});
    }

    void trackingHonoursBounds()
    {
        auto header = MakeHeader(300, {50, 100});
        header->Sections()[0]->SetMinWidth(10);
        header->Sections()[0]->SetMaxWidth(80);
        QList<TrackCall> calls;
        header->OnSectionTrack = [&](TQMCustomHeaderControl *, TQMHeaderSection *s, int w, TSectionTrackState st) {
            calls << TrackCall{s->Index(), w, st};
        };
        // x = 50 is the divider after section 0. The moves ask for 5 and 200, yet the widths
        // reported to the handler have to stay between 10 and 80.
        QTest::mousePress(header.get(), Qt::LeftButton, {}, QPoint(50, 10));
        QTest::mouseMove(header.get(), QPoint(5, 10));    // would be 5 wide
        QTest::mouseMove(header.get(), QPoint(200, 10));  // would be 200 wide
        QTest::mouseRelease(header.get(), Qt::LeftButton, {}, QPoint(200, 10));

        // One call for the start, one per move and one for the release; more are allowed.
        QVERIFY(calls.size() >= 4);
        QCOMPARE(calls.first().state, tsTrackBegin);
        QCOMPARE(calls.last().state, tsTrackEnd);
        for (const TrackCall &c : calls) {
            QCOMPARE(c.section, 0);
            QVERIFY2(c.width >= 10 && c.width <= 80, qPrintable(QString::number(c.width)));
        }
        QCOMPARE(calls.last().width, 80);
        QCOMPARE(header->Sections()[0]->Width(), 80);
        QCOMPARE(header->Sections()[1]->Left(), 80);

        // a throwing handler does not leave the control tracking
        calls.clear();
        // Throws at the end of tracking, where the control has to leave its tracking state even
        // though the handler does not return normally.
        header->OnSectionTrack = [&](TQMCustomHeaderControl *, TQMHeaderSection *, int, TSectionTrackState st) {
            if (st == tsTrackEnd)
                throw std::runtime_error("handler failed");
        };
        QTest::mousePress(header.get(), Qt::LeftButton, {}, QPoint(80, 10));
        try {
            QTest::mouseRelease(header.get(), Qt::LeftButton, {}, QPoint(70, 10));
        } catch (const std::runtime_error &) {
        }
        header->OnSectionTrack = nullptr;
        QList<int> clicked;
        header->OnSectionClick = [&](TQMCustomHeaderControl *, TQMHeaderSection *s) { clicked << s->Index(); };
        // A control still tracking would take this move as a resize towards 150. The width has to
        // stay 80, and the click that follows must reach section 1, which now spans 80 to 179.
        QTest::mouseMove(header.get(), QPoint(150, 10));
        QCOMPARE(header->Sections()[0]->Width(), 80);
        QTest::mouseClick(header.get(), Qt::LeftButton, {}, QPoint(150, 10));
        QCOMPARE(clicked, QList<int>{1});
    }

    void reorderDrag_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("dropX");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("onto last section") << true << 250 << QStringList{"B", "C", "A"};
        // The sections end at x = 300; a drop at 390 counts as a drop on the last one.
        QTest::newRow("right of all sections") << true << 390 << QStringList{"B", "C", "A"};
        QTest::newRow("refused") << false << 250 << QStringList{"A", "B", "C"};
    }
    void reorderDrag()
    {
        QFETCH(bool, allow);
        QFETCH(int, dropX);
        auto header = MakeHeader(400, {100, 100, 100});
        header->SetDragReorder(true);
        for (int i = 0; i < 3; ++i)
            header->Sections()[i]->SetText(QString(QChar('A' + i)));
        int endDrags = 0;
        QList<int> clicked;
        // The drag passes x = 120, which is over B, so the comparison with C also checks that the
        // handler is asked about the drop and not on the way. A failed QCOMPARE in here returns
        // from the lambda alone; the test itself goes on.
        header->OnSectionDrag = [&](TQMCustomHeaderControl *, TQMHeaderSection *from, TQMHeaderSection *to,
                                    bool &allowDrag) {
            QCOMPARE(from->Text(), QString("A"));
            QCOMPARE(to->Text(), QString("C"));
            allowDrag = allow;
        };
        header->OnSectionEndDrag = [&](TQMCustomHeaderControl *) { ++endDrags; };
        header->OnSectionClick = [&](TQMCustomHeaderControl *, TQMHeaderSection *s) { clicked << s->Index(); };
        QTest::mousePress(header.get(), Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mouseMove(header.get(), QPoint(120, 10));
        QTest::mouseMove(header.get(), QPoint(dropX, 10));
        QTest::mouseRelease(header.get(), Qt::LeftButton, {}, QPoint(dropX, 10));
        QStringList order;
        for (int i = 0; i < 3; ++i)
            order << header->Sections()[i]->Text();
        QTEST(order, "order");
        QCOMPARE(endDrags, allow ? 1 : 0);
        QVERIFY(clicked.isEmpty());
    }

    void imageRightOfCaption()
    {
        auto header = MakeHeader(300, {120, 120});
        // Declared after the header and therefore destroyed before it, so the header has to let go
        // of the list by itself, as checked at the end.
        TImageList images;
        LoadSortImages(&images);
        header->SetImages(&images);
        header->Sections()[0]->SetText("Reason");
        header->Sections()[0]->SetImageIndex(1);
        header->Sections()[1]->SetText("Year");
        header->Sections()[1]->SetImageIndex(-1);

        const QRect image = header->SectionImageRect(0);
        QVERIFY(image.isValid());
        QCOMPARE(image.size(), QSize(9, 6));
        QVERIFY(image.left() >= header->fontMetrics().horizontalAdvance("Reason"));
        QVERIFY(header->SectionTextRect(0).right() < image.left());
        QVERIFY(header->SectionRect(0).contains(image));
        QVERIFY(!header->SectionImageRect(1).isValid());

        // the arrow's tip (row 5, column 4 of the down arrow) is painted where the rectangle says
        const QImage shot = header->grab().toImage();
        const QColor arrow = QApplication::palette().color(QPalette::Dark);
        const qreal dpr = shot.devicePixelRatio();
        // Widget coordinates are scaled by the device pixel ratio to find the pixel in the
        // picture. The second point, row 1 and column 0, is the left end of the arrow's wide edge.
        QCOMPARE(shot.pixelColor(QPoint(image.left() + 4, image.top() + 5) * dpr).rgb(), arrow.rgb());
        QCOMPARE(shot.pixelColor(QPoint(image.left() + 0, image.top() + 1) * dpr).rgb(), arrow.rgb());

        // the image list going away leaves a header without images, not a dangling one
        {
            TImageList temporary;
            LoadSortImages(&temporary);
            header->SetImages(&temporary);
            QVERIFY(header->SectionImageRect(0).isValid());
        }
        QVERIFY(!header->SectionImageRect(0).isValid());
        // Painting must also cope with a section whose image index is still 1 while there is no
        // list.
        header->grab();
    }

    // A caption beside the sort arrow shows whole when its section has room for both: the text's room is
    // its real width, not a width rounded down that cuts the last letter off as "Na...".
    void captionBesideTheArrowShowsWhole_data()
    {
        QTest::addColumn<QString>("caption");
        for (const char *caption : {"Name", "Reason", "Employee ID", "Start Date", "Term Date", "Benefits", "Department",
                                    "Dept ID", "Active", "Manager", "Policy", "User ID", "Access Group", "Data Item Name",
                                    "Benefit Year", "Earned Time", "Rate Change", "Default", "Year"})
            QTest::newRow(caption) << QString::fromLatin1(caption);
    }
    void captionBesideTheArrowShowsWhole()
    {
        QFETCH(QString, caption);
        auto header = MakeHeader(400, {200});
        TImageList images;
        LoadSortImages(&images);
        header->SetImages(&images);
        for (const QFont &font : {QFont(QStringLiteral("DejaVu Sans"), 8), QFont(QStringLiteral("DejaVu Sans"), 9),
                                  QFont(QStringLiteral("Liberation Sans"), 8), QFont(QStringLiteral("Liberation Sans"), 10)}) {
            header->setFont(font);
            for (const TAlignment align : {taLeftJustify, taCenter}) {
                header->Sections()[0]->SetAlignment(align);
                header->Sections()[0]->SetText(caption);
                header->Sections()[0]->SetImageIndex(1);
                const QRect text = header->SectionTextRect(0);
                // elidedText returns the caption unchanged when it fits the width, so equality
                // means that nothing was cut. The metrics are the header's own, so the check also
                // holds where Qt substitutes another font for a missing one.
                QCOMPARE(header->fontMetrics().elidedText(caption, Qt::ElideRight, text.width()), caption);
                QVERIFY(text.right() < header->SectionImageRect(0).left());
            }
        }
    }

    void sortGlyphs()
    {
        TImageList images;
        LoadSortImages(&images);
        QCOMPARE(images.Count(), 2);
        QCOMPARE(QSize(images.Width(), images.Height()), QSize(9, 6));
        const QImage up = images.Image(0).toImage();
        const QImage down = images.Image(1).toImage();
        // row 0 stays empty; the arrows mirror each other
        for (int x = 0; x < 9; ++x) {
            QCOMPARE(qAlpha(up.pixel(x, 0)), 0);
            // Row y of the up arrow matches row 6 - y of the down arrow: 1 with 5, 2 with 4, and 3
            // with 3. Comparing alpha against 0 looks at the shape and leaves the colour out.
            for (int y = 1; y < 6; ++y)
                QCOMPARE(qAlpha(up.pixel(x, y)) != 0, qAlpha(down.pixel(x, 6 - y)) != 0);
        }
        // Being mirrored is not enough, as two empty images would pass. The up arrow needs its tip
        // at row 1, column 4 and its wide edge in row 5; the down arrow is wide in row 1.
        QVERIFY(qAlpha(up.pixel(4, 1)) != 0);
        QCOMPARE(qAlpha(up.pixel(3, 1)), 0);
        QVERIFY(qAlpha(up.pixel(0, 5)) != 0);
        QVERIFY(qAlpha(down.pixel(8, 1)) != 0);
    }

    void assignCopiesSections()
    {
        TQMHeaderControl source;
        TQMHeaderSection *s = source.Sections().Add();
        s->SetText("Name");
        s->SetMaxWidth(90);
        s->SetMinWidth(20);
        s->SetWidth(70);
        s->SetAlignment(taRightJustify);
        s->SetAllowClick(false);
        s->SetImageIndex(0);
        s->SetAutoSize(true);
        source.Sections().Add()->SetText("Code");

        TQMHeaderControl target;
        target.resize(600, 20);
        target.SetSections(source.Sections());
        QCOMPARE(target.Sections().Count(), 2);
        TQMHeaderSection *t = target.Sections()[0];
        QCOMPARE(t->Text(), QString("Name"));
        // Compared with the source and not with 70, because SetAutoSize lets the source change
        // that width.
        QCOMPARE(t->Width(), s->Width());
        QCOMPARE(t->MinWidth(), 20);
        QCOMPARE(t->MaxWidth(), 90);
        QCOMPARE(t->Alignment(), taRightJustify);
        QCOMPARE(t->AllowClick(), false);
        QCOMPARE(t->ImageIndex(), 0);
        // AutoSize is the one property set above that does not come over: the copy keeps the width
        // it was given and takes no share of the target's 600 pixels.
        QCOMPARE(t->AutoSize(), false);
        QCOMPARE(target.Sections()[1]->Text(), QString("Code"));
    }
};

QTEST_MAIN(TestHeader)
#include "tst_Header.moc"
