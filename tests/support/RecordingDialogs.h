#pragma once
// Test stand-in for the program's dialogs: remembers every box shown and answers from
// a queue set by the test.

#include <QStringList>
#include <deque>

#include "Dialogs.h"

namespace vistrel::testing {

class RecordingDialogs final : public Dialogs {
public:
    RecordingDialogs() { SetAppDialogs(this); }
    ~RecordingDialogs() override { SetAppDialogs(nullptr); }

    QStringList errors;      // texts of error boxes, in order
    QStringList messages;    // texts of plain message boxes
    QStringList confirmations;
    std::deque<QMessageBox::StandardButton> confirmAnswers;  // empty: Cancel
    std::deque<std::optional<QString>> openAnswers;          // empty: cancelled
    int openDialogCount = 0;
    // The file dialogs: the title and starting file of each, and the answers to give.
    QStringList openFileTitles, openFileStarts;
    std::deque<std::optional<QString>> openFileAnswers;  // empty: cancelled
    QStringList saveFileTitles, saveFileStarts;
    std::deque<std::optional<QString>> saveFileAnswers;  // empty: cancelled
    QStringList folderTitles, folderStarts;  // the folder dialogs
    std::deque<std::optional<QString>> folderAnswers;  // empty: cancelled
    QStringList textProposals;                     // the proposal of each text asked for
    std::deque<std::optional<QString>> textAnswers;  // empty: cancelled
    QStringList passwordLabels;                        // the label of each password asked for
    std::deque<std::optional<QString>> passwordAnswers;  // empty: cancelled

    void ShowError(const QString& text) override { errors << text; }
    void ShowMessage(const QString& text) override { messages << text; }
    QMessageBox::StandardButton Confirm(const QString& text, QMessageBox::StandardButtons) override {
        confirmations << text;
        if (confirmAnswers.empty()) return QMessageBox::Cancel;
        const auto answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    std::optional<QString> OpenPicture(QWidget*, const QString&, const QStringList&) override {
        ++openDialogCount;
        std::optional<QString> answer;
        if (!openAnswers.empty()) {
            answer.swap(openAnswers.front());
            openAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> OpenFile(QWidget*, const QString& title, const QString& currentFile,
                                    const QStringList&) override {
        openFileTitles << title;
        openFileStarts << currentFile;
        return Next(openFileAnswers);
    }
    std::optional<QString> SaveFile(QWidget*, const QString& title, const QString& currentFile, const QStringList&,
                                    const QString&) override {
        saveFileTitles << title;
        saveFileStarts << currentFile;
        return Next(saveFileAnswers);
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString& title, const QString& currentFolder) override {
        folderTitles << title;
        folderStarts << currentFolder;
        return Next(folderAnswers);
    }
    std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString& proposal) override {
        textProposals << proposal;
        std::optional<QString> answer;
        if (!textAnswers.empty()) {
            answer.swap(textAnswers.front());
            textAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> AskPassword(QWidget*, const QString&, const QString& label) override {
        passwordLabels << label;
        return Next(passwordAnswers);
    }

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers) {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};

}  // namespace vistrel::testing
