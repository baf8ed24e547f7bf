/*
 * Tests TUtils::FullDirectoryCopy(source, target, stop, overwrite) on a tree rebuilt in a fresh
 * QTemporaryDir for each test. SetUp writes files at three depths, a hidden file and an empty
 * folder. Tree flattens a folder into a map from relative path to file content or a marker, so a
 * copy and its source compare with a single equality. Copy resolves both names under the temporary
 * root. A parameterized fixture plants one uncopyable entry in a flat folder and checks that the
 * stop flag decides whether the walk ends there.
 */
#include "Utilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

namespace {

// A temporary source tree and a place for the copy.
class FullDirectoryCopyTest : public testing::Test {
protected:
    // The tree gets seven entries: a.txt, .hidden, sub, sub/b.txt, sub/deeper, sub/deeper/c.bin
    // and empty.
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        Write("source/a.txt", "alpha");
        Write("source/.hidden", "dot file");
        Write("source/sub/b.txt", "beta");
        // The length is given explicitly because the content begins with a zero byte.
        Write("source/sub/deeper/c.bin", QByteArray("\x00\x01\xFF", 3));
        ASSERT_TRUE(QDir(FRoot.path()).mkpath("source/empty"));
    }

    QString PathOf(const QString& ARelative) const { return FRoot.filePath(ARelative); }

    // Parent folders are made first. A failed ASSERT here ends only this helper, not the test that
    // called it.
    void Write(const QString& ARelative, const QByteArray& AContent) {
        const QString path = PathOf(ARelative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(AContent), AContent.size());
    }

    QByteArray Read(const QString& ARelative) const {
        QFile file(PathOf(ARelative));
        // A file that cannot be read yields "<missing>" instead of an empty array, so a failed
        // comparison shows the cause.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every entry below ARelative: the content of each file, a mark for anything else.
    std::map<QString, QByteArray> Tree(const QString& ARelative) const {
        std::map<QString, QByteArray> tree;
        const QDir base(PathOf(ARelative));
        // Hidden and System make dot files and special files show up. Subdirectories walks every
        // depth.
        QDirIterator it(base.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = base.relativeFilePath(it.next());
            const QFileInfo& info = it.fileInfo();
            // QFileInfo follows links, so a link to a file contributes its target's content and a
            // link to a folder counts as "<folder>".
            tree[relative] = info.isDir()    ? QByteArray("<folder>")
                             : info.isFile() ? Read(ARelative + '/' + relative)
                                             : QByteArray("<special>");
        }
        return tree;
    }

    bool Copy(const QString& ASource, const QString& ATarget, bool AStop, bool AOverwrite) const {
        return TUtils::FullDirectoryCopy(PathOf(ASource), PathOf(ATarget), AStop, AOverwrite);
    }

    // QTemporaryDir removes the whole tree when the fixture is destroyed.
    QTemporaryDir FRoot;
};

TEST_F(FullDirectoryCopyTest, CopiesNestedFoldersIntoAMissingTarget) {
    // Both stop values copy into separate targets under "out/deep", which does not exist yet, so
    // the missing parents must be created too.
    for (const bool stop : {false, true}) {
        const QString target = stop ? "out/deep/stopping" : "out/deep/going-on";
        EXPECT_TRUE(Copy("source", target, stop, false));
        EXPECT_EQ(Tree(target), Tree("source"));
    }
    // Seven entries, as listed in SetUp: the hidden file and the empty folder count as well.
    EXPECT_EQ(Tree("out/deep/going-on").size(), 7u);
}

TEST_F(FullDirectoryCopyTest, TakesPathsWithOrWithoutTrailingDelimiter) {
    // The trailing delimiter is on both paths at once, and the target "copy" does not exist
    // beforehand.
    EXPECT_TRUE(
        TUtils::FullDirectoryCopy(PathOf("source") + '/', PathOf("copy") + '/', true, true));
    EXPECT_EQ(Tree("copy"), Tree("source"));
}

// The target already has an older b.txt and a file that the source lacks. Only the overwrite flag
// decides b.txt, and other.txt survives in both runs, so the copy never clears the target.
TEST_F(FullDirectoryCopyTest, OverWriteFilesDecidesAboutExistingTargetFiles) {
    for (const bool overwrite : {false, true}) {
        const QString target = overwrite ? "overwritten" : "kept";
        Write(target + "/sub/b.txt", "old beta");
        Write(target + "/other.txt", "unrelated");
        EXPECT_TRUE(Copy("source", target, true, overwrite));
        EXPECT_EQ(Read(target + "/sub/b.txt"), overwrite ? "beta" : "old beta");
        EXPECT_EQ(Read(target + "/a.txt"), "alpha");
        EXPECT_EQ(Read(target + "/sub/deeper/c.bin"), QByteArray("\x00\x01\xFF", 3));
        EXPECT_EQ(Read(target + "/other.txt"), "unrelated");
    }
}

TEST_F(FullDirectoryCopyTest, CopiesTheContentOfALinkedFile) {
    // On Unix, QFile::link creates a symbolic link.
    ASSERT_TRUE(QFile::link(PathOf("source/a.txt"), PathOf("source/sub/link-to-a")));
    EXPECT_TRUE(Copy("source", "copy", true, false));
    // The copy is a regular file holding the target's content, not another link.
    EXPECT_FALSE(QFileInfo(PathOf("copy/sub/link-to-a")).isSymLink());
    EXPECT_EQ(Read("copy/sub/link-to-a"), "alpha");
}

// Entries that are listed but cannot be copied as files, whoever runs the test (root included).
struct TUncopyable {
    const char* name;
    std::function<bool(const QString& APath)> make;
};

void PrintTo(const TUncopyable& AEntry, std::ostream* AStream) {
    *AStream << AEntry.name;
}

class FullDirectoryCopyFailureTest : public FullDirectoryCopyTest,
                                     public testing::WithParamInterface<TUncopyable> {};

} // namespace

TEST_P(FullDirectoryCopyFailureTest, ReportsTheFailureAndStopsOnlyWhenAsked) {
    // A flat folder, so that the order of the walk is the order of the listing.
    for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"})
        Write(QStringLiteral("flat/%1").arg(name), name);
    // make plants the uncopyable entry as flat/bad next to the six ordinary files.
    ASSERT_TRUE(GetParam().make(PathOf("flat/bad")));
    // System is needed so that a fifo or dangling link named "bad" is listed at all. None of these
    // names is hidden.
    const QStringList order =
        QDir(PathOf("flat"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // For example, with the listing f3, bad, f1, f5, f2, f6, f4, bad is 1.
    const qsizetype bad = order.indexOf("bad");
    ASSERT_GE(bad, 0);

    for (const bool stop : {false, true}) {
        const QString target = stop ? "stopping" : "going-on";
        // Overwrite is on and the targets start out missing, so only the bad entry can make the
        // copy fail.
        EXPECT_FALSE(Copy("flat", target, stop, true));
        EXPECT_FALSE(QFileInfo::exists(PathOf(target + "/bad")));
        // Stopping ends the walk at the failure; going on copies everything else.
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i != bad) {
                // An entry is expected when the walk goes on, or when it comes before bad. With
                // bad at 2 and stopping, entries 0 and 1 exist and 3 to 6 do not.
                EXPECT_EQ(QFileInfo::exists(PathOf(target + '/' + order[i])), !stop || i < bad)
                    << (stop ? "stopping at " : "going on past ") << order[i].toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FullDirectoryCopyFailureTest,
    testing::Values(TUncopyable{"DanglingLink",
                                [](const QString& APath) {
                                    // The link points to a name that is never created, so it
                                    // dangles.
                                    return QFile::link(APath + ".gone", APath);
                                }},
                    TUncopyable{"Fifo",
                                [](const QString& APath) {
                                    // A fifo is listed but is not a regular file, and nothing ever
                                    // writes to it.
                                    return ::mkfifo(QFile::encodeName(APath).constData(), 0600) ==
                                           0;
                                }},
                    TUncopyable{"LinkToAFolder",
                                [](const QString& APath) {
                                    // The link points to its own parent folder, so following it
                                    // would lead back into the tree.
                                    return QFile::link(QFileInfo(APath).path(), APath);
                                }}),
    [](const testing::TestParamInfo<TUncopyable>& AInfo) { return AInfo.param.name; });

TEST_F(FullDirectoryCopyTest, AFolderWhereATargetFileBelongsFailsTheCopy) {
    // A folder sits where the copy needs the file sub/b.txt.
    ASSERT_TRUE(QDir().mkpath(PathOf("copy/sub/b.txt")));
    for (const bool overwrite : {false, true})
        EXPECT_FALSE(Copy("source", "copy", false, overwrite));
    // The walk went on past the failure, so c.bin was still copied.
    EXPECT_EQ(Read("copy/sub/deeper/c.bin"), QByteArray("\x00\x01\xFF", 3));
}

TEST_F(FullDirectoryCopyTest, MissingSourceCopiesNothing) {
    Write("not-a-folder", "file");
    // A missing path and a regular file are both refused before the target is made.
    for (const QString source : {"missing", "not-a-folder"}) {
        EXPECT_FALSE(Copy(source, "copy", false, true)) << source.toStdString();
        EXPECT_FALSE(QFileInfo::exists(PathOf("copy")));
    }
}

TEST_F(FullDirectoryCopyTest, TargetThatCannotBeCreatedCopiesNothing) {
    Write("blocker", "a file where a folder is needed");
    // The first target lies under a file, and the second one is the file itself. Neither can
    // become a folder.
    EXPECT_FALSE(Copy("source", "blocker/copy", false, true));
    EXPECT_FALSE(Copy("source", "blocker", false, true));
    // The blocking file keeps its content.
    EXPECT_EQ(Read("blocker"), "a file where a folder is needed");
}

TEST_F(FullDirectoryCopyTest, RefusesToCopyAFolderIntoItself) {
    // Links that lead back into the source count as the source.
    ASSERT_TRUE(QFile::link(PathOf("source/sub"), PathOf("into-sub")));
    ASSERT_TRUE(QFile::link(PathOf("source"), PathOf("into-source")));
    const auto before = Tree("source");
    // "source/./copy" lies inside the source only after normalizing. "into-source/new/copy" does
    // not exist yet and reaches the source through a link.
    for (const QString target :
         {"source", "source/sub/copy", "source/./copy", "into-sub", "into-source/new/copy"})
        EXPECT_FALSE(Copy("source", target, false, true)) << target.toStdString();
    // An unchanged source tree shows that no refused copy wrote anything into it.
    EXPECT_EQ(Tree("source"), before);
}

TEST_F(FullDirectoryCopyTest, EmptySourceNamesNoFolder) {
    // The empty source is passed directly, not through PathOf, which would turn it into the
    // temporary root.
    EXPECT_FALSE(TUtils::FullDirectoryCopy("", PathOf("copy"), false, true));
    EXPECT_FALSE(QFileInfo::exists(PathOf("copy")));
}
