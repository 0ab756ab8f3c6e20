// The native half of the JVM test: methods of runatest.Probe that let the Java harness drive the
// glue as the game does and look at what it left behind.

#include <jni.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AndroidLog.h"
#include "HostExit.h"
#include "JavaContext.h"
#include "RunaApp.h"
#include "engine/Application.h"
#include "engine/Events.h"
#include "engine/FileSystem.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

namespace {

struct Entry {
    int priority;
    std::string tag, text;
};

std::mutex gLogMutex;
std::vector<Entry> gLog;

void recordEntry(int priority, const char* tag, const char* text) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.push_back({priority, tag, text});
}

std::string fromJava(JNIEnv* env, jstring text) {
    return runa::android::stringFrom(env, text);
}

jstring toJava(JNIEnv* env, const std::string& text) {
    return env->NewStringUTF(text.c_str());
}

bool callHost(JNIEnv* env, jstring className, jstring method, jstring signature) {
    return engine::Services::instance().host().callStaticVoidMethod(
        fromJava(env, className), fromJava(env, method), fromJava(env, signature));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_runatest_Probe_recordLog(JNIEnv*, jclass) {
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLog.clear();
    }
    runa::android::setLogWriter(&recordEntry);
}

// Every entry written since recordLog(), as "D/tag: text".
JNIEXPORT jobjectArray JNICALL Java_runatest_Probe_logLines(JNIEnv* env, jclass) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        for (const Entry& e : gLog) {
            lines.push_back(std::string(1, runa::android::priorityLetter(e.priority)) + "/" +
                            e.tag + ": " + e.text);
        }
    }
    jclass stringClass = env->FindClass("java/lang/String");
    if (stringClass == nullptr) {
        return nullptr;
    }
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
    if (out == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        jstring line = toJava(env, lines[i]);
        if (line == nullptr) {
            return nullptr;
        }
        env->SetObjectArrayElement(out, static_cast<jsize>(i), line);
        env->DeleteLocalRef(line);
    }
    return out;
}

// "RunaApp" for the game's application object, "other" for another one, null for none.
JNIEXPORT jstring JNICALL Java_runatest_Probe_applicationClass(JNIEnv* env, jclass) {
    engine::Application* app = engine::Application::getInstance();
    if (app == nullptr) {
        return nullptr;
    }
    return toJava(env, dynamic_cast<RunaApp*>(app) != nullptr ? "RunaApp" : "other");
}

JNIEXPORT jlong JNICALL Java_runatest_Probe_applicationAddress(JNIEnv*, jclass) {
    return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(engine::Application::getInstance()));
}

// Presses the back key as a player does: the launch runs its first scene, the key goes through
// the engine's input queue to that scene's key listener, which asks the host to leave.
JNIEXPORT void JNICALL Java_runatest_Probe_pressBack(JNIEnv*, jclass) {
    engine::Stage& stage = engine::Stage::instance();
    if (stage.getRunningScene() == nullptr && engine::Application::getInstance() != nullptr) {
        engine::Application::getInstance()->launch();
        stage.stepFrame(1.0f / 60.0f);
    }
    stage.queueKey(engine::kKeyBack, true);
    stage.queueKey(engine::kKeyBack, false);
    stage.stepFrame(1.0f / 60.0f);
}

JNIEXPORT jboolean JNICALL Java_runatest_Probe_callHost(JNIEnv* env, jclass, jstring className,
                                                        jstring method, jstring signature) {
    return callHost(env, className, method, signature) ? JNI_TRUE : JNI_FALSE;
}

// Makes the call `times` times from a thread the VM did not start (and knows nothing of).
JNIEXPORT jboolean JNICALL Java_runatest_Probe_callHostFromNewThread(
    JNIEnv* env, jclass, jstring className, jstring method, jstring signature, jint times) {
    const std::string c = fromJava(env, className);
    const std::string m = fromJava(env, method);
    const std::string s = fromJava(env, signature);
    bool all = true;
    std::thread worker([&] {
        for (jint i = 0; i < times; ++i) {
            all = engine::Services::instance().host().callStaticVoidMethod(c, m, s) && all;
        }
    });
    worker.join();
    return all ? JNI_TRUE : JNI_FALSE;
}

// Raises an IllegalStateException and then makes the call with it pending; the exception must
// still be there for the harness to catch.
JNIEXPORT jboolean JNICALL Java_runatest_Probe_callHostWithPendingException(JNIEnv* env, jclass,
                                                                            jstring className,
                                                                            jstring method,
                                                                            jstring signature) {
    const std::string c = fromJava(env, className);
    const std::string m = fromJava(env, method);
    const std::string s = fromJava(env, signature);
    jclass failure = env->FindClass("java/lang/IllegalStateException");
    if (failure == nullptr) {
        return JNI_FALSE;
    }
    env->ThrowNew(failure, "raised by the probe");
    return engine::Services::instance().host().callStaticVoidMethod(c, m, s) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_runatest_Probe_dataDirectory(JNIEnv* env, jclass) {
    return toJava(env, engine::Services::instance().dataDirectory());
}

JNIEXPORT jstring JNICALL Java_runatest_Probe_resourceRoot(JNIEnv* env, jclass) {
    return toJava(env, engine::FileSystem::instance().root());
}

// The bytes of a resource as the game reads it, or null when it is not there.
JNIEXPORT jbyteArray JNICALL Java_runatest_Probe_readResource(JNIEnv* env, jclass, jstring name) {
    const std::optional<std::string> bytes =
        engine::FileSystem::instance().readFile(fromJava(env, name));
    if (!bytes) {
        return nullptr;
    }
    jbyteArray out = env->NewByteArray(static_cast<jsize>(bytes->size()));
    if (out == nullptr) {
        return nullptr;
    }
    env->SetByteArrayRegion(out, 0, static_cast<jsize>(bytes->size()),
                            reinterpret_cast<const jbyte*>(bytes->data()));
    return out;
}

// Stores an entry in the settings store and flushes it; true when the flush wrote it.
JNIEXPORT jboolean JNICALL Java_runatest_Probe_writeSetting(JNIEnv* env, jclass, jstring key,
                                                            jstring value) {
    engine::SettingsStore& store = engine::Services::instance().settings();
    store.setString(fromJava(env, key), fromJava(env, value));
    return store.flush() ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
