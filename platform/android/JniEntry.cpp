/*
 * Sets up the native side when the library is loaded and again each time the activity enters.
 * JNI_OnLoad only keeps the VM; runa_android_init then installs the log sink, does the
 * Java-dependent setup and creates the application last, so that its constructor finds the
 * services in place. Each step first checks what is already there, which lets a recreated activity
 * enter again. The front end fetches the result through createdApplication.
 */
#include "JniEntry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "AndroidLog.h"
#include "AssetPack.h"
#include "JavaAssets.h"
#include "JavaContext.h"
#include "JniHostBridge.h"
#include "RunaApp.h"
#include "engine/Application.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace runa::android {

namespace {

constexpr char kLogTag[] = "jni";

// Lives until the process ends, as the application object must.
std::unique_ptr<engine::Application>& applicationSlot() {
    static std::unique_ptr<engine::Application> application;
    return application;
}

// Makes the copy of the asset pack in `files` current and the resource root.
void useAssetPack(JNIEnv* env, jobject activity, const std::string& files) {
    // With files "/a/files" the copy goes to "/a/files/pack", and that folder, not the pack folder
    // inside it, becomes the root.
    const std::string copy = files + "/" + kPackCopyFolder;
    jobject assets = assetManagerOf(env, activity);
    if (assets == nullptr) {
        engine::logWith(engine::LogLevel::Error, kLogTag,
                        "the activity gives no AssetManager; the asset pack is not copied");
    } else {
        JavaAssetSource source(env, assets);
        // The source's problem is logged only on failure, as a read may have met an exception
        // without the install failing.
        if (installAssetPack(source, copy) == PackInstall::Failed &&
            !source.lastProblem().empty()) {
            engine::logWith(engine::LogLevel::Error, kLogTag, "reading the package: %s",
                            source.lastProblem().c_str());
        }
        // The source uses this reference without one of its own, so it may go only after the last
        // read.
        env->DeleteLocalRef(assets);
    }
    // An older copy is better than none when the new one could not be made.
    std::error_code error;
    engine::FileSystem& fileSystem = engine::FileSystem::instance();
    // Reached after success and failure alike: what counts is whether a pack is on disk. The
    // error_code overload gives false instead of throwing when the folder cannot be examined.
    if (std::filesystem::is_directory(std::filesystem::path(copy) / kPackFolder, error) &&
        fileSystem.root() != copy) {
        fileSystem.setRoot(copy);
    }
}

void setUpJavaSide(JNIEnv* env, jobject activity) {
    engine::Services& services = engine::Services::instance();
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK) {
        // Usually kept by JNI_OnLoad already, in which case this changes nothing.
        rememberJavaVM(vm);
    }
    rememberClassLoaderOf(env, activity);
    // The VM and loader are kept before this, since the bridge's calls rely on both. A bridge
    // already in place stays, and with it its record of failures already logged.
    if (dynamic_cast<JniHostBridge*>(&services.host()) == nullptr) {
        services.setHost(std::make_unique<JniHostBridge>());
    }
    const std::string files = filesDirectoryOf(env, activity);
    if (files.empty()) {
        engine::logWith(engine::LogLevel::Error, kLogTag,
                        "the activity gives no files folder; settings stay in %s and the asset "
                        "pack is not copied",
                        services.dataDirectory().c_str());
        // Both remaining steps need the folder, so neither is tried without it.
        return;
    }
    if (services.dataDirectory() != files) {
        services.setDataDirectory(files);
    }
    useAssetPack(env, activity, files);
}

}  // namespace

engine::Application* createdApplication() {
    // The slot keeps ownership; callers must not delete the pointer.
    return applicationSlot().get();
}

}  // namespace runa::android

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    runa::android::rememberJavaVM(vm);
    // Tells the VM which JNI version the library needs; a version it does not know makes the load
    // fail.
    return runa::android::kJniVersion;
}

JNIEXPORT void runa_android_init(JNIEnv* env, jobject activity) {
    using namespace runa::android;
    engine::Services& services = engine::Services::instance();
    // First of all steps, so that the messages of the later ones reach the Android log. A second
    // entry keeps the sink it finds.
    if (dynamic_cast<AndroidLogSink*>(&services.logSink()) == nullptr) {
        services.setLogSink(std::make_unique<AndroidLogSink>());
    }
    // An entry starts the log afresh: its line is written, not counted as a repeat.
    engine::writeRepeatedLogCounts();
    engine::logWith(engine::LogLevel::Debug, "main", "runa_android_init");

    if (env == nullptr || activity == nullptr) {
        engine::logWith(engine::LogLevel::Error, "jni",
                        "runa_android_init: no %s; host calls, settings and assets stay as they "
                        "are",
                        env == nullptr ? "Java environment" : "activity");
    } else {
        setUpJavaSide(env, activity);
    }

    // Asks the engine and not the slot, so an application created elsewhere also prevents a second
    // one.
    if (engine::Application::getInstance() == nullptr) {
        applicationSlot() = std::make_unique<RunaApp>();
    }
}

// The VM finds this function by its name, which spells out package, class and method; renaming
// either side alone breaks the link.
JNIEXPORT void JNICALL Java_com_kavo_game_runa_runa_nativeInit(JNIEnv* env, jobject activity) {
    runa_android_init(env, activity);
}

}  // extern "C"
