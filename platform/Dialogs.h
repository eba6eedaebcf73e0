#pragma once
// Every message box and standard dialog of the program goes through this interface, so that
// tests can install a scripted implementation that records texts and returns planned answers.
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

class Dialogs
{
public:
    enum class Kind { Error, Information, Question };

    virtual ~Dialogs() = default;

    // A modal box with an OK button.
    virtual void message(Kind kind, const QString &text, QWidget *parent) = 0;
    // A modal Yes/No question; true only for Yes.
    virtual bool askYesNo(const QString &text, QWidget *parent) = 0;
    // A modal warning with the buttons OK and Ignore; true only for Ignore.
    virtual bool askOkIgnore(const QString &text, QWidget *parent) = 0;
    // Modal file-open dialog. Returns the chosen path, or an empty string when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // Modal folder dialog. Returns the chosen folder, or an empty string when cancelled.
    virtual QString existingFolder(QWidget *parent, const QString &title, const QString &folder) = 0;
    // Modal dialog for the name of a file to create: a file-open dialog in which a new name
    // can be typed, with the OK button acceptLabel and the name initialName filled in.
    virtual QString newFileName(QWidget *parent, const QString &title, const QString &acceptLabel,
                                const QString &folder, const QString &initialName, const QString &filter)
    {
        return openFileName(parent, title, folder, filter);
    }

    static Dialogs &instance();
    // Replaces the implementation in use (tests install a scripted one). Passing nullptr
    // goes back to the standard Qt dialogs.
    static void install(std::unique_ptr<Dialogs> dialogs);
};

// The standard Qt message boxes and file dialogs.
class QtDialogs : public Dialogs
{
public:
    void message(Kind kind, const QString &text, QWidget *parent) override;
    bool askYesNo(const QString &text, QWidget *parent) override;
    bool askOkIgnore(const QString &text, QWidget *parent) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString existingFolder(QWidget *parent, const QString &title, const QString &folder) override;
    QString newFileName(QWidget *parent, const QString &title, const QString &acceptLabel, const QString &folder,
                        const QString &initialName, const QString &filter) override;
};
