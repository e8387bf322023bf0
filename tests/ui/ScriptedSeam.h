// The seam as the window tests drive it: answers are queued before a command
// runs, and everything the window asked or said is recorded for the checks.
// A dialog or question the test did not expect is a test failure.
#pragma once

#include "Seam.h"

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <vector>

namespace quillon::ui {

class ScriptedSeam final : public Seam {
public:
    struct Shown {
        QString title;
        QString text;
    };

    // Answers, taken front first. An empty string answers a dialog with a cancel.
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QStringList> openManyAnswers; // an empty list answers with a cancel
    std::deque<QString> folderAnswers;
    std::deque<bool> questionAnswers;
    bool linkResult = true;

    // What the window asked for and showed, in order.
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<FileDialogRequest> openManyRequests;
    std::vector<QString> folderRequests; // the captions
    std::vector<Shown> warnings;
    std::vector<Shown> questions;
    std::vector<QString> links;

    QString OpenFileName(QWidget*, const FileDialogRequest& request) override
    {
        openRequests.push_back(request);
        return Take(openAnswers, "open dialog");
    }

    QString SaveFileName(QWidget*, const FileDialogRequest& request) override
    {
        saveRequests.push_back(request);
        return Take(saveAnswers, "save dialog");
    }

    QStringList OpenFileNames(QWidget*, const FileDialogRequest& request) override
    {
        openManyRequests.push_back(request);
        if (openManyAnswers.empty()) {
            ADD_FAILURE() << "unexpected multi-select open dialog";
            return {};
        }
        QStringList answer = openManyAnswers.front();
        openManyAnswers.pop_front();
        return answer;
    }

    QString ExistingFolder(QWidget*, const QString& caption, const QString&) override
    {
        folderRequests.push_back(caption);
        return Take(folderAnswers, "folder dialog");
    }

    void Warning(QWidget*, const QString& title, const QString& text) override
    {
        warnings.push_back({ title, text });
    }

    bool Question(QWidget*, const QString& title, const QString& text) override
    {
        questions.push_back({ title, text });
        if (questionAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    bool OpenLink(const QString& url) override
    {
        links.push_back(url);
        return linkResult;
    }

    // Forgets what was recorded; queued answers stay.
    void ClearRecords()
    {
        openRequests.clear();
        saveRequests.clear();
        openManyRequests.clear();
        folderRequests.clear();
        warnings.clear();
        questions.clear();
        links.clear();
    }

private:
    static QString Take(std::deque<QString>& answers, const char* what)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return {};
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace quillon::ui
