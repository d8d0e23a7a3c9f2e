// Every test binary gets an application on the offscreen platform and private settings
// and cache folders, so no test touches the user's own files or thumbnails.

#ifdef KALMORA_TEST_WIDGETS
#include "workspace/JobRunner.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;  // the cores' tests run without widgets
#endif
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test data is found through the source folder, whatever folder a test runs in.
    if (qEnvironmentVariableIsEmpty("KALMORA_SOURCE_DIR"))
        qputenv("KALMORA_SOURCE_DIR", KALMORA_TEST_SOURCE_DIR);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef KALMORA_TEST_WIDGETS
    // A read ahead still running when the last test ends would go on into the statics the
    // exit takes down (the picture scaler's thread pool among them).
    kalmora::JobRunner::workersEnded(10000);
#endif
    return result;
}
