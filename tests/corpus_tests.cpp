// Replays every fuzzing corpus through its reader, in this process so that the
// sanitizers see each run: every seed and every past finding must either read or fail
// with the reader's own error.
#include "files/MetafileHelper.h"
#include "files/PictureFiles.h"
#include "files/TextFiles.h"
#include "platform/FrameworkError.h"
#include "settings/SettingsStore.h"
#include "sound/WaveFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every file of the corpus of `kind`.
std::vector<std::pair<QString, QByteArray>> Corpus(const QString& kind) {
    std::vector<std::pair<QString, QByteArray>> files;
    // The macro must expand to a string literal, because it is joined to the "/" at compile time.
    // Each kind has a subfolder of that name.
    const QDir folder(QStringLiteral(SINDREL_CORPUS_DIR "/") + kind);
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        // An ASSERT cannot be used in a function that returns a value. A file that fails to open
        // is reported and still goes into the list, with no bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        files.emplace_back(name, file.readAll());
    }
    // A missing folder lists as empty too. Without this check the replay loops would pass without
    // having read anything.
    EXPECT_FALSE(files.empty()) << "no seeds for " << kind.toStdString();
    return files;
}

TEST(Corpus, PictureFindingsReadOrFailWithTheirKindsError) {
    for (const char* kind : {"bmp", "jpg", "ico"}) {
        for (const auto& [name, bytes] : Corpus(kind)) {
            SCOPED_TRACE(name.toStdString());
            // Only FrameworkError counts as a proper refusal. An exception of another type leaves
            // the test body and fails the test.
            try {
                const std::unique_ptr<Graphic> graphic = DecodePicture(bytes, kind);
                EXPECT_GT(graphic->Width(), 0);
            } catch (const FrameworkError&) {
            }
        }
    }
}

TEST(Corpus, MetafileFindingsGiveAPictureOrNothing) {
    for (const auto& [kind, type] :
         {std::pair{"emf", MetafileKind::Enhanced}, {"wmf", MetafileKind::WindowsMetafile}}) {
        for (const auto& [name, bytes] : Corpus(kind)) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray answer = MetafileHelperAnswer(bytes, type);
            // This holds both ways: an answer with bytes must yield an image, and an empty answer
            // must yield none.
            EXPECT_EQ(answer.isEmpty(), ImageFromHelperAnswer(answer).isNull())
                << "every answer given is one the program takes";
        }
    }
}

TEST(Corpus, WaveAndTextFindingsAreRead) {
    for (const auto& [name, bytes] : Corpus("wav")) {
        const std::optional<WaveContent> content = ParseWaveFile(
            std::as_bytes(std::span(bytes.constData(), static_cast<size_t>(bytes.size()))));
        if (content) {
            // A file may hold fewer bytes than dataSize says, but never more. A file that gives no
            // content at all is accepted.
            EXPECT_LE(content->data.size(), content->dataSize) << name.toStdString();
        }
    }
    for (const auto& [name, bytes] : Corpus("text")) {
        EXPECT_LE(ParseSettingsStore(
                      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))
                      .size(),
                  static_cast<size_t>(SettingCount))
            << name.toStdString();
        // Decoding may shorten a text but must not make it longer than its bytes.
        EXPECT_LE(DecodeText(bytes).size(), bytes.size()) << name.toStdString();
    }
}

} // namespace
