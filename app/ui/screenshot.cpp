/*
 * Builds pictures of the program's windows and saves them as image files. Each grab comes after
 * QApplication::processEvents(), so a panel just shown or resized is painted before it is
 * captured. PanelPictures() pairs each panel name with a factory that builds the panel from the
 * program's model (App(), Loop(), CurrentExport()). SavePanelPictures() walks that list: it builds
 * each panel under the main window, shows it non-modal, sizes it, grabs it into "<name>.png" and
 * hides it, and collects the names that failed. Only the plot factory uses the transfer context.
 */
#include "app/ui/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "app/core/app_state.h"
#include "app/core/measurement_loop.h"
#include "app/ui/dirs_panel.h"
#include "app/ui/info_panels.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/access_panel.h"
#include "app/ui/panels/ascii_export_panel.h"
#include "app/ui/panels/comparator_panel.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/logconf_panel.h"
#include "app/ui/panels/measurement_panel.h"
#include "app/ui/panels/meter_printer_panel.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/plot_panel.h"
#include "app/ui/panels/print_setup_panel.h"
#include "app/ui/panels/store_activate_panel.h"
#include "app/ui/panels/store_save_panel.h"
#include "app/ui/panels/strip_chart.h"
#include "app/ui/panels/temp_comp_panel.h"
#include "app/ui/panels/upload_panel.h"
#include "app/ui/panels/user_export_panel.h"
#include "app/ui/progress_panel.h"
#include "app/ui/setup_dialogs.h"
#include "files/export_format.h"
#include "hv7418/limits_logger.h"
#include "logger/readout.h"

namespace dlv {

bool SaveMainWindowPicture(MainWindow* window, const QString& fileName) {
    if (window == nullptr) return false;
    // The info panel lives on the stack as a child of the window and is destroyed when the
    // function returns. It is shown, sized to its contents and given one event pass, so both grabs
    // see the laid-out widgets.
    DeviceInfoPanel info(window);
    info.setModal(false);
    info.show();
    info.adjustSize();
    QApplication::processEvents();

    const QPixmap main = window->grab();
    const QPixmap panel = info.grab();
    // The composite has the main window's size, so a panel bigger than the window is cut off at
    // the window's edges.
    QImage picture(main.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, main);
    // The pop-up centred over the window, with a thin frame.
    const QPoint at((main.width() - panel.width()) / 2, (main.height() - panel.height()) / 2);
    // Example: an 800x600 window and a 300x200 panel give at = (250,200). The grey rectangle
    // starts at (248,198) and is 304x204, so two pixels of frame show on each side once the panel
    // is drawn over it.
    painter.fillRect(QRect(at - QPoint(2, 2), panel.size() + QSize(4, 4)), Qt::darkGray);
    painter.drawPixmap(at, panel);
    painter.end();
    info.hide();
    // QImage::save picks the format from the file name's extension.
    return picture.save(fileName);
}

bool SaveInteractivePanelPicture(InteractivePanel* panel, const QString& fileName) {
    if (panel == nullptr) return false;
    QApplication::processEvents();
    // No resizing or showing: the panel is captured in whatever state and size it already has.
    return panel->grab().toImage().save(fileName);
}

namespace {

template <typename Panel, typename... Args>
std::unique_ptr<QWidget> make(Args&&... args) {
    // Builds the concrete panel and hands it back as an owning QWidget pointer, so every list
    // entry has the same return type.
    return std::make_unique<Panel>(std::forward<Args>(args)...);
}

// The interactive panel with its chart on, as the menu opens it, but left to
// the measurement loop's own view and to the chart state of the program.
std::unique_ptr<QWidget> interactivePicture(QWidget* parent) {
    // The loop's view and App().chartOn are saved first and put back after the panel is built and
    // its chart switched on. Building the picture therefore leaves the running program's view and
    // chart state as they were.
    MeasurementView* view = Loop().view();
    const bool chartOn = App().chartOn;
    auto panel = std::make_unique<InteractivePanel>(parent);
    Loop().setView(view);
    panel->refresh();
    panel->setChart(true);
    App().chartOn = chartOn;
    return panel;
}

// The plot of up to 50 values of the selected data-logger block (an empty
// plot when the block holds none).
std::unique_ptr<QWidget> plotPicture(QWidget* parent, TransferContext& context) {
    ReadoutBuffer buffer;
    const int block = App().config.logger.selectedBlock;
    int count = 0;
    // A non-zero return or an empty block skips the readout, and the plot gets an empty buffer.
    // Example: count 120 gives request.to = 50; count 7 gives 7.
    if (hv7418::Meter_GetLoggerCount(context.handle, block, count) == 0 && count > 0) {
        ReadoutRequest request;
        request.block = block;
        request.to = count < 50 ? count : 50;
        request.statistics = true;
        RunReadout(context, request, buffer);
    }
    return std::make_unique<PlotPanel>(buffer, parent);
}

}  // namespace

std::vector<PanelPicture> PanelPictures() {
    using Parent = QWidget*;
    using Context = TransferContext&;
    // The list order is the order in which SavePanelPictures builds the panels and writes the
    // files.
    return {
        {"PANEL_PRINT_SETUP",
         [](Parent p, Context) { return make<PrintSetupPanel>(App().interface, p); }},
        {"PANEL_USER_EXPORT",
         [](Parent p, Context) { return make<UserExportPanel>(CurrentExport().format, p); }},
        {"PANEL_DIRS", [](Parent p, Context) { return make<DirsPanel>(p); }},
        {"PANEL_GPIB_SETUP", [](Parent p, Context) { return make<GpibSetupDialog>(p); }},
        {"PANEL_RS232_SETUP", [](Parent p, Context) { return make<Rs232SetupDialog>(p); }},
        {"PANEL_STORE_ACTIVATE",
         [](Parent p, Context) { return make<StoreActivatePanel>(App().config.stores, p); }},
        {"PANEL_STORE_SAVE",
         [](Parent p, Context) { return make<StoreSavePanel>(App().config.stores, p); }},
        {"PANEL_MEAS_CONFIG",
         [](Parent p, Context) { return make<MeasurementPanel>(App().config.measurement, p); }},
        {"PANEL_LOGCONF", [](Parent p, Context) { return make<LogConfPanel>(p); }},
        {"PANEL_COMPARATOR",
         [](Parent p, Context) {
             // A picture: no hooks, so it never drives the meter.
             return make<ComparatorPanel>(App().config.limits, App().config.measurement.range,
                                          ComparatorPanel::MeterHooks{}, p);
         }},
        {"PANEL_TEMP_COMP",
         [](Parent p, Context) { return make<TempCompPanel>(App().config.tempComp, p); }},
        {"PANEL_ACCESS",
         [](Parent p, Context) { return make<AccessPanel>(App().config.access, p); }},
        {"PANEL_METER_PRINTER",
         [](Parent p, Context) {
             // The second argument is true only when the configured interface is RS-232. Empty
             // hooks keep the picture from driving the meter.
             return make<MeterPrinterPanel>(App().config.printer,
                                            App().interface.interfaceKind == INTERFACE_RS232,
                                            MeterPrinterPanel::MeterHooks{}, p);
         }},
        {"PANEL_INTERACTIVE", [](Parent p, Context) { return interactivePicture(p); }},
        {"PANEL_UPLOAD", [](Parent p, Context) { return make<UploadPanel>(p); }},
        {"PANEL_PLOT", [](Parent p, Context c) { return plotPicture(p, c); }},
        {"PANEL_ASCII_EXPORT", [](Parent p, Context) { return make<AsciiExportPanel>(p); }},
        {"PANEL_PROGRAM_INFO", [](Parent p, Context) { return make<ProgramInfoPanel>(p); }},
        {"PANEL_DEVICE_INFO", [](Parent p, Context) { return make<DeviceInfoPanel>(p); }},
        {"PANEL_PROGRESS",
         [](Parent p, Context) {
             auto panel = std::make_unique<ProgressPanel>(p);
             panel->start("Download the device state", GAUGE_MAX_WITH_LOGGER);
             // The gauge is filled to one third with integer division. Example: a maximum of 30
             // gives 10 advance() calls.
             for (int i = 0; i < GAUGE_MAX_WITH_LOGGER / 3; ++i) panel->advance();
             return std::unique_ptr<QWidget>(std::move(panel));
         }},
    };
}

std::vector<QString> SavePanelPictures(MainWindow* window, const QString& folder) {
    std::vector<QString> failed;
    // A missing window or a folder that cannot be created ends the call at once, with PANEL_MAIN
    // as the only reported failure and no panel pictures attempted.
    if (window == nullptr || !QDir().mkpath(folder)) return {"PANEL_MAIN"};
    const QDir dir(folder);
    QApplication::processEvents();
    if (!window->grab().save(dir.filePath("PANEL_MAIN.png"))) failed.push_back("PANEL_MAIN");

    // One context is taken here and shared by every factory in the loop.
    TransferContext context = ProgramTransferContext();
    for (const PanelPicture& picture : PanelPictures()) {
        std::unique_ptr<QWidget> panel = picture.make(window, context);
        // Dialogs are made non-modal so that showing them does not block input to the other
        // windows while the loop continues.
        if (auto* dialog = qobject_cast<QDialog*>(panel.get())) dialog->setModal(false);
        panel->show();
        // As the panel opens: its whole size where the screen has room (a
        // plain adjustSize() stops at two thirds of the screen).
        panel->adjustSize();
        // Example: an available screen of 1920x1050 bounds the hint to 1910x990. A hint of
        // 700x1200 becomes 700x990, and expandedTo never shrinks the panel below the size
        // adjustSize gave.
        if (const QScreen* screen = panel->screen(); screen != nullptr)
            panel->resize(panel->size().expandedTo(
                panel->sizeHint().boundedTo(screen->availableSize() - QSize(10, 60))));
        QApplication::processEvents();
        // A panel whose objectName differs from its list name is counted as failed without being
        // saved.
        if (panel->objectName() != picture.name ||
            !panel->grab().save(dir.filePath(picture.name + ".png")))
            failed.push_back(picture.name);
        // The panel is hidden here, and its unique_ptr deletes it at the end of the iteration.
        panel->hide();
    }
    return failed;
}

}  // namespace dlv
