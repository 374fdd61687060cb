/*
 * Prints log lines in tenths of a millimetre. PrintLines maps the painter's window to the whole
 * sheet in those units, then passes each line through WrapLine. WrapLine cuts a line into pieces
 * using TPagePrinter::Fits as its width test. TPagePrinter::Print draws each piece, starting a new
 * page when the bottom margin is reached and a bold header at the top of each page.
 * ShortenFileName keeps the header's file line short.
 */
#include "dialogs/LogPrinter.h"

#include "dialogs/DialogTypes.h"
#include "formats/SafeFormat.h"
#include "platform/Translation.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace tx {

namespace {

// Begins every piece after the first. Its width counts when a piece is tested against the page.
const QString kContinued = QStringLiteral("* ");

bool IsBreak(QChar c) {
    return c == ' ' || c == '\\' || c == '/' || c == '}';
}

// The longest leading part of rest, ending at a break character, that fits after prefix;
// 0 when none does.
qsizetype BreakPiece(const QString& prefix, const QString& rest,
                     const std::function<bool(const QString&)>& fits) {
    // The piece includes the break character. The loop stops at the first break whose piece does
    // not fit, since later breaks only give longer pieces.
    qsizetype best = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (!IsBreak(rest[i]))
            continue;
        if (!fits(prefix + rest.left(i + 1)))
            break;
        best = i + 1;
    }
    return best;
}

// The longest leading part of rest that fits after prefix, at least one character.
qsizetype CharPiece(const QString& prefix, const QString& rest,
                    const std::function<bool(const QString&)>& fits) {
    // Starts at one character so each piece makes progress even when a single character is too
    // wide, then grows one character at a time while the next length still fits.
    qsizetype length = 1;
    while (length < rest.size() && fits(prefix + rest.left(length + 1)))
        ++length;
    return length;
}

// A page being printed: page header and line positions in tenths of a millimetre.
class TPagePrinter {
public:
    TPagePrinter(QPrinter& printer, QPainter& painter, const TPrinterSettings& settings,
                 QSizeF pageSize, const QString& title, const QString& fileName)
        : FPrinter(printer), FPainter(painter), FSettings(settings), FTitle(title),
          FFile(QStr(_("File: ")) + ShortenFileName(fileName, 80 - QStr(_("File: ")).size())) {
        // The page size is in millimetres, so 10 times it is in tenths. When the size is unknown,
        // 2000 by 2900 (200 by 290 mm) is used.
        FWidth = pageSize.width() > 0 ? static_cast<int>(pageSize.width() * 10) : 2000;
        FHeight = pageSize.height() > 0 ? static_cast<int>(pageSize.height() * 10) : 2900;
        FFont = QFont(QString::fromStdString(settings.FontName));
        // Points times 3.53 gives tenths of a millimetre, since a point is about 0.353 mm. For
        // example, 10 pt gives a pixel size of 35 and a line step of 38.
        FFont.setPixelSize(static_cast<int>(std::lround(settings.FontSize * 3.53)));
        FFont.setBold(settings.FontStyle & fsBold);
        FFont.setItalic(settings.FontStyle & fsItalic);
        FFont.setUnderline(settings.FontStyle & fsUnderline);
        FFont.setStrikeOut(settings.FontStyle & fsStrikeOut);
        FLineStep = FFont.pixelSize() + 3;
        FRight = FWidth - settings.Margins.Right;
        FBottom = FHeight - settings.Margins.Bottom;
        FY = settings.Margins.Top;
        FPainter.setFont(FFont);
    }

    bool Fits(const QString& text) const {
        return QFontMetrics(FFont, FPainter.device()).horizontalAdvance(text) <=
               FRight - FSettings.Margins.Left;
    }

    // Prints one piece at the left margin, beginning a page (and its header) as needed.
    bool Print(const QString& text) {
        // The first page is already open once the painter has begun, so a new page is requested
        // only after FY has passed the bottom margin.
        if (FY >= FBottom && !NewPage())
            return false;
        // FY equals the top margin only at the start of a page, so each page, the first included,
        // gets its header before its first line.
        if (FY == FSettings.Margins.Top)
            Header();
        // drawText's y is the baseline, hence the ascent added to the top of the line.
        FPainter.drawText(FSettings.Margins.Left, FY + FontAscent(), text);
        FY += FLineStep;
        return true;
    }

private:
    int FontAscent() const { return QFontMetrics(FPainter.font(), FPainter.device()).ascent(); }

    bool NewPage() {
        // A failed newPage stops printing, and Print returns false.
        if (!FPrinter.newPage())
            return false;
        FY = FSettings.Margins.Top;
        return true;
    }

    // Draws the title at the left and "Page: n" right-aligned at the right margin, then the file
    // line and a rule, and leaves a 2 mm gap. It restores the body font afterwards. FPage is
    // incremented first, so numbering starts at 1.
    void Header() {
        QFont bold = FFont;
        bold.setBold(true);
        FPainter.setFont(bold);
        const QFontMetrics metrics(bold, FPainter.device());
        ++FPage;
        const int left = FSettings.Margins.Left;
        FPainter.drawText(left, FY + metrics.ascent(), FTitle);
        const QString page = QStr(SafeFormat(_("Page: %u"), {FPage}));
        FPainter.drawText(FRight - metrics.horizontalAdvance(page), FY + metrics.ascent(), page);
        FY += FLineStep;
        FPainter.drawText(left, FY + metrics.ascent(), FFile);
        FY += FLineStep;
        FPainter.drawLine(left, FY, FRight, FY);
        FY += 20;
        FPainter.setFont(FFont);
    }

    QPrinter& FPrinter;
    QPainter& FPainter;
    const TPrinterSettings& FSettings;
    QString FTitle;
    QString FFile;
    QFont FFont;
    int FWidth = 0;
    int FHeight = 0;
    int FRight = 0;
    int FBottom = 0;
    int FLineStep = 0;
    int FY = 0;
    int FPage = 0;
};

} // namespace

// For example, "/home/u/logs/app.log" (20 characters) with maxLength 15: the slash is at 12, and
// keep = 15 - 3 - 8 = 4, giving "/hom.../app.log". With no slash, or when the file part alone is
// too long, the result is "..." and the last maxLength - 3 characters.
QString ShortenFileName(const QString& name, int maxLength) {
    if (name.size() <= maxLength)
        return name;
    const QString dots = QStringLiteral("...");
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype keep = slash < 0 ? -1 : maxLength - dots.size() - (name.size() - slash);
    if (keep < 0)
        return dots + name.right(std::max<qsizetype>(0, maxLength - dots.size()));
    return name.left(keep) + dots + name.mid(slash);
}

QStringList WrapLine(const QString& line, const std::function<bool(const QString&)>& fits) {
    QStringList pieces;
    QString rest = line;
    QString prefix;
    // The loop runs while the rest does not fit and has more than one character, so a single
    // character too wide is still printed alone. Each round removes at least one character, so the
    // loop ends.
    while (!fits(prefix + rest) && rest.size() > 1) {
        qsizetype length = BreakPiece(prefix, rest, fits);
        if (length == 0)
            length = CharPiece(prefix, rest, fits);
        pieces << prefix + rest.left(length);
        rest.remove(0, length);
        prefix = kContinued;
    }
    pieces << prefix + rest;
    return pieces;
}

bool PrintLines(QPrinter& printer, const TPrinterSettings& settings, const QString& title,
                const QString& fileName, int first, int count,
                const std::function<QString(int)>& lineAt) {
    // Full-page mode makes the coordinates cover the whole sheet; the settings' margins are
    // applied by TPagePrinter instead.
    printer.setFullPage(true);
    printer.setPageOrientation(settings.Orientation == poLandscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The sheet's size in millimetres, times 10, becomes the logical window. The viewport is the
    // device's pixel area, so all drawing uses tenths of a millimetre.
    const QSizeF size = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Tenths of a millimetre over the whole sheet, y downwards.
    painter.setWindow(0, 0, static_cast<int>(size.width() * 10),
                      static_cast<int>(size.height() * 10));
    painter.setViewport(0, 0, printer.width(), printer.height());
    painter.setBackground(Qt::white);
    TPagePrinter page(printer, painter, settings, size, title, fileName);
    const auto fits = [&page](const QString& text) { return page.Fits(text); };
    // Each source line is wrapped on its own, and printing stops at the first piece that cannot be
    // printed.
    for (int i = first; i < first + count; ++i)
        for (const QString& piece : WrapLine(lineAt(i), fits))
            if (!page.Print(piece))
                return false;
    // end() also reports whether the print job could be finished.
    return painter.end();
}

} // namespace tx
