#pragma once
// The open collection's life cycle: which file is open, the store bound to it and the
// window caption that names it. A write that fails puts the store back to what is on
// disk, so that the file and the message the user saw agree.

#include "collection/CollectionFile.h"
#include "collection/ui/FileErrorGuard.h"

#include <QObject>
#include <memory>
#include <string>

namespace kalmora {

class MainContext;

class CollectionSession : public QObject {
    Q_OBJECT
public:
    explicit CollectionSession(MainContext& main, QObject* parent = nullptr);
    ~CollectionSession() override;  // the last stamp reaches the file

    const std::string& file() const { return FCollectionFile; }
    bool isOpen() const { return !FCollectionFile.empty() && FCollectionStore; }
    CollectionFile* store() { return FCollectionStore.get(); }
    // Bumps whenever the store is released; a job holding the old one can tell.
    unsigned generation() const { return generation_; }

    void setEnvironment(CollectionEnvironment env) { env_ = std::move(env); }
    const CollectionEnvironment& environment() const { return env_; }

    // True (and the user told) when the store cannot be kept under this path.
    bool refuseLongPath(const std::string& path);
    // Binds a fresh store to the path, reading the file if present; false when it could
    // not be read (the user has been told) and nothing is open then.
    bool bind(const std::string& path);
    // Writes what is pending and lets the store go; the file name stays.
    void release();
    // Releases the store and forgets the file: no collection is open.
    void close();
    // Forgets the file name (the store must have been released).
    void forget();

    // Runs a change that ends in a write of the store. False when it failed: the user
    // has been told and the store holds what the file holds again. When the file is
    // read-only, or another program changed it in a way that does not join ours, the
    // user chooses: keep this version under another name (true once it is written
    // there and open), or read the file again.
    template <class F>
    bool write(F&& change)
    {
        return write(std::forward<F>(change), writing());
    }
    // The same with the message's "Kalmora could not <doing>".
    template <class F>
    bool write(F&& change, const QString& doing)
    {
        QString notWritten;
        const bool ran = guarded(dialogs(), doing, [&] {
            try {
                change();
            } catch (const CollectionChangedError& e) {
                notWritten = toQ(e.what());
            } catch (const IniFileReadOnlyError& e) {
                notWritten = toQ(e.what());
            }
        });
        if (ran && notWritten.isEmpty())
            return true;
        if (ran)
            return keepElsewhereOrReload(doing, notWritten);
        revert();
        return false;
    }
    // Runs a read of the store; false when it failed (the user has been told).
    template <class F>
    bool read(F&& f)
    {
        return guarded(dialogs(), QStringLiteral("read the collection file"), std::forward<F>(f));
    }
    // "write the collection file "<path>"" for messages.
    QString writing() const;
    // After a write that failed (and was reported): the store holds what the file holds.
    void revert();

signals:
    // The store is about to go: whoever holds a part of it lets go now.
    void aboutToRelease();
    // The store was read again from the file after a failed write.
    void reverted();

private:
    Dialogs& dialogs();
    // The user's choice for a collection that cannot take our changes: Save As, after
    // which the copy is the open collection, or the file as it is on disk.
    bool keepElsewhereOrReload(const QString& doing, const QString& why);
    void showCaption();

    MainContext& main_;
    CollectionEnvironment env_;
    std::string FCollectionFile;
    std::unique_ptr<CollectionFile> FCollectionStore;
    unsigned generation_ = 0;
};

} // namespace kalmora
