#include "collection/ui/CollectionSession.h"

#include "workspace/MainContext.h"

namespace kalmora {

CollectionSession::CollectionSession(MainContext& main, QObject* parent)
    : QObject(parent), main_(main), env_(CollectionEnvironment::system())
{
}

CollectionSession::~CollectionSession()
{
    // No caption now: the window may be going too.
    release();
}

Dialogs& CollectionSession::dialogs() { return main_.dialogs(); }

QString CollectionSession::writing() const
{
    return QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile));
}

void CollectionSession::showCaption()
{
    main_.setWindowCaption(isOpen() ? QStringLiteral("Kalmora - ") + pathToQ(FCollectionFile)
                                    : QStringLiteral("Kalmora"));
}

bool CollectionSession::refuseLongPath(const std::string& path)
{
    if (collection::pathFits(path))
        return false;
    dialogs().showMessage(
        QStringLiteral("The collection file name is longer than the %1 bytes a collection can be kept under:\n%2")
            .arg(collection::kMaxLine)
            .arg(pathToQ(path)));
    return true;
}

bool CollectionSession::bind(const std::string& path)
{
    release();
    FCollectionFile = path;
    const bool ok = guarded(dialogs(), QStringLiteral("open the collection file %1").arg(inQuotes(path)),
                            [&] { FCollectionStore = std::make_unique<CollectionFile>(path, env_); });
    if (!ok) {
        FCollectionStore.reset();
        FCollectionFile.clear();
    }
    showCaption();
    return ok;
}

void CollectionSession::release()
{
    if (!FCollectionStore)
        return;
    emit aboutToRelease();
    ++generation_;
    // Written here rather than in the destructor so that a failure reaches the user;
    // what could not be written is dropped, not tried again behind the user's back.
    if (!guarded(dialogs(), writing(), [&] { FCollectionStore->update(); })) {
        try {
            FCollectionStore->store().DiscardChanges();
        } catch (const std::exception&) {
            // The changes are dropped before the file is read again; nothing is pending.
        }
    }
    FCollectionStore.reset();
}

void CollectionSession::forget()
{
    FCollectionFile.clear();
    showCaption();
}

void CollectionSession::close()
{
    release();
    forget();
}

void CollectionSession::revert()
{
    if (!FCollectionStore)
        return;
    const bool reread = guarded(dialogs(), QStringLiteral("read the collection file %1").arg(inQuotes(FCollectionFile)),
                                [&] { FCollectionStore->reload(); });
    if (!reread) {
        // Nothing trustworthy is left in memory: close without writing.
        emit aboutToRelease();
        ++generation_;
        FCollectionStore.reset();
        forget();
    }
    emit reverted();
}

bool CollectionSession::keepElsewhereOrReload(const QString& doing, const QString& why)
{
    const QString question =
        QStringLiteral("Kalmora could not %1.\n\n%2\n\nSave your version of the collection under another name? "
                       "No reads the collection again as it is on disk; your changes since it was last written go.")
            .arg(doing, why);
    while (isOpen() && dialogs().askQuestion(question)) {
        const QString chosen =
            dialogs().getSaveFileName(QStringLiteral("Save Collection As"), pathToQ(collection::folderOf(FCollectionFile)),
                                      QStringLiteral("Kalmora Files (*.Kalmora)"), QStringLiteral("Kalmora"));
        if (chosen.isEmpty())
            continue;
        const std::string path = pathFromQ(chosen);
        if (refuseLongPath(path))
            continue;
        if (!guarded(dialogs(), QStringLiteral("write the collection file %1").arg(inQuotes(path)),
                     [&] { FCollectionStore->writeCopy(path); }))
            continue;
        // Our version lives on in the copy; the file it came from stays as it is.
        guarded(dialogs(), QStringLiteral("read the collection file %1").arg(inQuotes(FCollectionFile)),
                [&] { FCollectionStore->reload(); });
        if (!bind(path))
            return false;
        main_.AddToMRU(path);
        emit reverted();
        return true;
    }
    revert();
    return false;
}

} // namespace kalmora
