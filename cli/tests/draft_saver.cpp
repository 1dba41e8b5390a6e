// The child of the draft kill test: saves one editor's draft again and again, each time a
// little different, through that editor's own draft writer and the drafts store, as its page
// does after every change, until it is killed.
//   orvane_draft_saver FOLDER sound|video|timeline SOURCE FILE
// FILE is a real file the draft refers to: the sound's work file, the video's song, the
// timeline's track.
#include "cli/tests/draft_versions.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4)
        return 2;
    const QString kind = args.at(1);
    const QString source = args.at(2);
    const QString file = args.at(3);
    orvane::media::MediaDrafts drafts(args.at(0));
    int version = 0;
    const auto saveNext = [&] {
        const std::optional<orvane::media::DraftDocument> document =
            orvane::cli::draftVersion(kind, file, version++);
        if (!document)
            QCoreApplication::exit(2);
        else
            drafts.save(orvane::cli::draftEditorOf(kind), source, *document);
    };
    // One save as each write ends keeps a write under way all the time, the newest waiting.
    QObject::connect(&drafts, &orvane::media::MediaDrafts::written, &app, saveNext);
    QTimer::singleShot(0, &app, saveNext);
    return app.exec();
}
