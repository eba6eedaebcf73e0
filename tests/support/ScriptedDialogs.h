#pragma once
// Dialogs for tests: records every text shown and answers questions from a plan, so no test
// ever waits on a modal box.
#include "platform/Dialogs.h"

#include <QList>
#include <QStringList>

class ScriptedDialogs : public Dialogs
{
public:
    struct Shown {
        Kind kind;
        QString text;
    };

    QList<Shown> shown;
    QList<bool> yesNoAnswers;      // taken front to back; No when the plan is used up
    QList<bool> ignoreAnswers;     // OK/Ignore boxes: true = Ignore; OK when used up
    QStringList fileAnswers;       // for file and folder dialogs; empty = cancelled

    void message(Kind kind, const QString &text, QWidget *) override { shown.append({kind, text}); }
    bool askYesNo(const QString &text, QWidget *) override
    {
        shown.append({Kind::Question, text});
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    bool askOkIgnore(const QString &text, QWidget *) override
    {
        shown.append({Kind::Question, text});
        return ignoreAnswers.isEmpty() ? false : ignoreAnswers.takeFirst();
    }
    QString openFileName(QWidget *, const QString &title, const QString &, const QString &) override
    {
        shown.append({Kind::Question, title});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString existingFolder(QWidget *, const QString &title, const QString &) override
    {
        shown.append({Kind::Question, title});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }

    QStringList texts() const
    {
        QStringList t;
        for (const Shown &s : shown)
            t.append(s.text);
        return t;
    }

    // Installs a fresh scripted instance and returns it (owned by Dialogs).
    static ScriptedDialogs *install()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *raw = d.get();
        Dialogs::install(std::move(d));
        return raw;
    }
};
