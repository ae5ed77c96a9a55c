#include "platform/widgets/ChineseTranslation.h"
#include "platform/widgets/WidgetFileChooser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

// The file dialog of the windows, offscreen: Chinese file types and columns
// wide enough for what they show.
class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ChineseTranslation::install(*qApp)); }

    void typesAreChineseAndColumnsWhole()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"Backup"_s));
        QFile file(dir.filePath(u"fp_bfhf.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        file.close();

        const std::unique_ptr<QFileDialog> dialog = WidgetFileChooser::makeDialog(
            nullptr, u"导入"_s, dir.filePath(u"fp_bfhf.txt"_s), u"文本文件 (*.txt)"_s, false);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* tree = dialog->findChild<QTreeView*>(u"treeView"_s);
        QVERIFY(tree);
        QAbstractItemModel* model = tree->model();
        QTRY_COMPARE(model->rowCount(tree->rootIndex()), 2);

        QStringList types;
        for (int row = 0; row < 2; ++row) {
            types.append(model->index(row, 2, tree->rootIndex()).data().toString());
            // Every column but the name shows its text whole (a folder has no size).
            for (int column = 1; column < 4; ++column) {
                const QModelIndex index = model->index(row, column, tree->rootIndex());
                const QString text = index.data().toString();
                QTRY_VERIFY2(tree->header()->sectionSize(column) >=
                                 tree->fontMetrics().horizontalAdvance(text),
                             qPrintable(text));
            }
        }
        types.sort();
        QCOMPARE(types, (QStringList{u"TXT 文件"_s, u"文件夹"_s}));
        dialog->reject();
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
