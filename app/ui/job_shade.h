#pragma once
// What a person sees while the window waits for a job on the link: after a
// short moment the dialog that handed it over is dimmed (its controls, OK,
// Cancel and Esc wait for the answer) and the busy cursor shows; both go
// when the job ends. The menus and the other windows stay live; the
// progress panel of a long job keeps its Cancel.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace dlv {

class JobShade final : public QObject {
  public:
    // The delay before anything is dimmed: a job that answers at once shows nothing.
    static constexpr int DELAY_MS = 150;

    explicit JobShade(QObject* parent = nullptr);

  private:
    void started();
    void shade();
    void ended();

    QTimer* timer_ = nullptr;
    QPointer<QWidget> dialog_;
    bool shaded_ = false;
    int depth_ = 0;
};

}  // namespace dlv
