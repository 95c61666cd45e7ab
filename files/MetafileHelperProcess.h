#pragma once

#include "MetafileHelper.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QString>

// The metafile helper program SindrelMetafile, beside this one, run with limits on its
// processor time (5 s), memory (512 MB), wall time (10 s in all) and answer (no larger
// than the largest picture).
QString MetafileHelperPath();

// One run of a helper as a job of the window thread: nothing waits for it. The job's
// deadline is its own and ends with it; Finished comes exactly once, from the event loop,
// with the helper's answer, or nothing when it failed, crashed, broke a limit or could
// not start. Destroying the job kills a helper still running.
class MetafileHelperJob : public QObject {
    Q_OBJECT
  public:
    MetafileHelperJob(const QString& program, const QByteArray& bytes, MetafileKind kind);
    ~MetafileHelperJob() override;

  signals:
    void Finished(const QByteArray& answer);

  private:
    void Fail();
    void End();

    QProcess helper_;
    QByteArray answer_;
    bool failed_ = false;
    bool ended_ = false;
    ClockTimer deadline_;
};

// Draws metafile content at its own size (at most MaxMetafileSide pixels a side) through
// the helper, blocking until it answers or breaks a limit. Throws FrameworkError
// "Metafile is not valid" when the content is not valid or the helper crashes, runs out
// of time or breaks a limit.
QImage RenderMetafile(const QByteArray& bytes, MetafileKind kind);

// The picture in a helper's answer; throws FrameworkError "Metafile is not valid" for
// nothing or for an answer that is not a picture.
QImage MetafileImage(const QByteArray& answer);

// Runs the helper `program` on `bytes` with the helper's limits, blocking, and returns its
// answer; nothing when it failed, crashed, broke a limit or could not start.
QByteArray RunMetafileHelper(const QString& program, const QByteArray& bytes, MetafileKind kind);
