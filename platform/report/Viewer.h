#pragma once

#include "platform/report/Run.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QList>
#include <QRectF>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;

namespace report {

class Report;

// Shows the pages of a report (or of an archive) one at a time on the screen,
// with paging, zoom and printing. Pages come from a run of the attached report
// generated page by page as they are asked for.
class Viewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Percentage };
    static constexpr int kPageSpace = 30; // pixels around the page

    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // Attaches a report (the caller keeps it); shows nothing until generate().
    void setReport(Report* report);
    Report* report() const { return m_report; }
    // Shows pages from elsewhere, an archive for instance; detaches the report.
    void setPageSource(std::unique_ptr<PageSource> pages);
    void openArchive(const QString& fileName);
    PageSource* pageSource() const { return m_source.get(); }

    // Runs the attached report onto the screen and shows its first page. Errors
    // of the run (events, data) reach the caller.
    void generate();

    void firstPage();
    void priorPage();
    void nextPage();
    // Generates the rest first (after a print, a fresh run's rest), with the
    // progress window when that takes long; a cancel leaves the view as it was.
    void lastPage();
    // Runs work that may make pages of the report shown (a search), with the
    // progress window when that takes long. Cancelled reaches the caller.
    void withProgress(const QString& title, const std::function<void()>& work);
    // Pages before the first show the first; pages past the last show the last.
    void gotoPage(int pageNumber);
    // The page shown, from 1 (0 when none is).
    int absolutePageNo() const { return m_page + 1; }
    int pageCountSoFar() const;
    // The page at index (from 0), generated when needed; null past the last.
    // After a print the rest comes from a fresh screen run.
    const Page* pageAt(int index);
    bool isComplete() const;

    // Marks found text on one page: boxes in mm on the page, the one at
    // `current` drawn stronger. Shown while that page is.
    void setMarks(int pageIndex, const QList<QRectF>& boxes, int current);
    void clearMarks();
    // Shows the page and scrolls until the box (mm on the page) is in view.
    void showBox(int pageIndex, const QRectF& box);

    QString status() const { return m_status; }

    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    void setZoomPercentage(int percent); // also switches to Zoom::Percentage
    // The zoom in effect, whatever its setting, in percent of the actual size.
    int zoomPercentage() const;

    // Prints what is shown: the print dialog, then a new run of the report on
    // the printer or into a file (or the archive's pages). False when cancelled.
    bool print();

    // The scroll area: position, range (the content's extent; the bottom of a
    // page is range - client height), step, visible size.
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int verticalRange() const;
    int verticalStep() const;
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    int horizontalRange() const;
    int horizontalStep() const;
    int clientHeight() const;
    int clientWidth() const;

signals:
    void pageChanged();
    void statusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void startScreenRun();
    // Index is wanted past the pages there are: when a print has retired the
    // screen run before its end, a fresh screen run takes its place.
    void resumeAfterPrint(int index);
    const Page* fetch(int index);
    void showPage(int index);
    void setStatus(const QString& status);
    void updateStatus();
    void updateScrollBars();
    double pixelsPerMm() const;
    QSizeF pageSizeMm() const;

    Report* m_report = nullptr;
    std::unique_ptr<PageSource> m_source;
    ReportRun* m_run = nullptr; // m_source when it is a run of m_report
    Progress* m_progress = nullptr; // while withProgress() works
    int m_page = -1;
    Zoom m_zoom = Zoom::PageWidth;
    int m_percent = 100;
    QString m_status;
    int m_marksPage = -1;
    QList<QRectF> m_marks;
    int m_currentMark = -1;
};

// The preview window a report opens when printed with the screen as device.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(Report& report, QWidget* parent = nullptr);
    Viewer& viewer() const { return *m_viewer; }

private:
    Viewer* m_viewer;
    QSpinBox* m_pageBox;
    QComboBox* m_zoomBox;
    QLabel* m_statusLabel;
};

} // namespace report
