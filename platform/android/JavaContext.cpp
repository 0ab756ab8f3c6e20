/*
 * Keeps the VM and the app's class loader in process-wide slots and builds the other JNI helpers
 * on them. currentEnv turns the kept VM into an environment for the calling thread, and
 * findAppClass falls back on the kept loader when FindClass fails. Both slots therefore need
 * filling before native threads call into Java. takeException underlies the lookups: it clears
 * what is pending and hands it on as text, using LocalFrame and stringFrom, neither of which calls
 * it back.
 */
#include "JavaContext.h"

#include <atomic>
#include <mutex>

#include "HostCall.h"
#include "engine/Services.h"

namespace runa::android {

namespace {

constexpr char kLogTag[] = "jni";

std::atomic<JavaVM*> gVM{nullptr};
// A global reference, so any thread may use it. Readers load it without the mutex, which only
// keeps two writers from both storing one.
std::atomic<jobject> gClassLoader{nullptr};
std::mutex gClassLoaderMutex;

// Detaches the thread from the VM when it ends, if this code attached it.
struct ThreadAttachment {
    JavaVM* vm = nullptr;  // set once the thread has been attached here
    // Runs at thread exit. For a thread the VM already knew, vm stays null and the thread is left
    // attached, since detaching it is up to whoever attached it.
    ~ThreadAttachment() {
        if (vm != nullptr) {
            vm->DetachCurrentThread();
        }
    }
};

thread_local ThreadAttachment tAttachment;

}  // namespace

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    pushed_ = env_ != nullptr && env_->PushLocalFrame(capacity) == JNI_OK;
    if (env_ != nullptr && !pushed_) {
        // A failed push leaves an OutOfMemoryError pending, which would block the caller's next
        // JNI calls.
        env_->ExceptionClear();
    }
}

LocalFrame::~LocalFrame() {
    if (pushed_) {
        env_->PopLocalFrame(nullptr);
    }
}

jobject LocalFrame::popKeeping(jobject result) {
    if (!pushed_) {
        return result;
    }
    // Cleared first so that the destructor does not pop a second frame, which would be the
    // caller's.
    pushed_ = false;
    return env_->PopLocalFrame(result);
}

void rememberJavaVM(JavaVM* vm) {
    JavaVM* expected = nullptr;
    // Stores only over null, in one atomic step, so two threads racing here cannot both win.
    gVM.compare_exchange_strong(expected, vm);
}

JavaVM* javaVM() {
    return gVM.load();
}

void rememberClassLoaderOf(JNIEnv* env, jobject object) {
    if (env == nullptr || object == nullptr) {
        return;
    }
    // Held through the whole lookup, so a second caller waits and then finds the loader set. A
    // failed lookup stores nothing, and a later call tries again.
    std::lock_guard<std::mutex> lock(gClassLoaderMutex);
    if (gClassLoader.load() != nullptr) {
        return;
    }
    LocalFrame frame(env, 4);
    if (!frame.pushed()) {
        return;
    }
    jobject loader = nullptr;
    jclass objectClass = env->GetObjectClass(object);
    jclass classClass = env->FindClass("java/lang/Class");
    if (!env->ExceptionCheck() && classClass != nullptr) {
        jmethodID getClassLoader =
            env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        if (!env->ExceptionCheck() && getClassLoader != nullptr) {
            // getClassLoader is a method of java.lang.Class, so it is called on the object's class
            // and not on the object.
            loader = env->CallObjectMethod(objectClass, getClassLoader);
        }
    }
    const std::string why = takeException(env);
    if (loader == nullptr) {
        engine::logWith(engine::LogLevel::Warning, kLogTag,
                        "the activity's class loader is unknown (%s); threads started natively "
                        "find only system classes",
                        why.empty() ? "none" : why.c_str());
        return;
    }
    // The local reference ends with the frame and is valid on this thread only; the global one has
    // neither limit.
    gClassLoader.store(env->NewGlobalRef(loader));
}

jobject appClassLoader() {
    return gClassLoader.load();
}

namespace {

// Where an attached thread's environment goes. The NDK's jni.h takes a JNIEnv**, the JDK's a
// void** for the same slot: this converts to whichever the header at hand declares, so one line
// of code is compiled and tested against both.
struct EnvSlot {
    JNIEnv** env;
    operator JNIEnv**() const { return env; }
    operator void**() const { return reinterpret_cast<void**>(env); }
};

}  // namespace

JNIEnv* currentEnv() {
    JavaVM* vm = javaVM();
    if (vm == nullptr) {
        return nullptr;
    }
    void* env = nullptr;
    // An attached thread gets its environment here, so attaching happens at most once while the
    // thread stays attached.
    const jint state = vm->GetEnv(&env, kJniVersion);
    if (state == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    // Any other state, such as a JNI version the VM does not support, would not be cured by
    // attaching.
    if (state != JNI_EDETACHED) {
        return nullptr;
    }
    JavaVMAttachArgs args{kJniVersion, const_cast<char*>("runa-native"), nullptr};
    JNIEnv* attached = nullptr;
    // A daemon thread does not hold up the VM's shutdown, as an ordinary attached thread would.
    const jint rc = vm->AttachCurrentThreadAsDaemon(EnvSlot{&attached}, &args);
    if (rc != JNI_OK) {
        return nullptr;
    }
    // Set only after this code attached the thread. Touching the thread-local also creates it,
    // which is what makes its destructor run at thread exit.
    tAttachment.vm = vm;
    return attached;
}

std::string takeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown == nullptr) {
        return "";
    }
    // The reference in thrown survives the clearing. Describing it needs FindClass and method
    // calls, which are not allowed while it is pending.
    env->ExceptionClear();
    // Stays as the answer when toString() cannot be reached, throws or gives null.
    std::string text = "a Java exception";
    LocalFrame frame(env, 4);
    if (frame.pushed()) {
        jclass throwableClass = env->FindClass("java/lang/Throwable");
        if (!env->ExceptionCheck() && throwableClass != nullptr) {
            jmethodID toString =
                env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
            if (!env->ExceptionCheck() && toString != nullptr) {
                // Looked up on Throwable but dispatched on the object, so an override in the
                // exception's own class is what runs.
                auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
                if (!env->ExceptionCheck() && described != nullptr) {
                    text = stringFrom(env, described);
                }
            }
        }
        // Whatever went wrong while describing it, the first exception is what matters.
        env->ExceptionClear();
    }
    // Made before the frame was pushed, so the frame's pop does not free it.
    env->DeleteLocalRef(thrown);
    return text;
}

jclass findAppClass(JNIEnv* env, const std::string& className, std::string& why) {
    const std::string slashed = slashedClassName(className);
    jclass found = env->FindClass(slashed.c_str());
    // Kept as the reason when there is no loader to try; otherwise an exception from the loader
    // replaces it.
    why = takeException(env);
    if (found != nullptr && why.empty()) {
        return found;
    }
    jobject loader = appClassLoader();
    if (loader == nullptr) {
        return nullptr;
    }
    // Pushed only after the FindClass attempt, so a class found there is already a reference of
    // the caller's frame.
    LocalFrame frame(env, 4);
    if (!frame.pushed()) {
        return nullptr;
    }
    jobject loaded = nullptr;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (!env->ExceptionCheck() && loaderClass != nullptr) {
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (!env->ExceptionCheck() && loadClass != nullptr) {
            jstring dotted = env->NewStringUTF(dottedClassName(className).c_str());
            if (!env->ExceptionCheck() && dotted != nullptr) {
                loaded = env->CallObjectMethod(loader, loadClass, dotted);
            }
        }
    }
    const std::string loaderWhy = takeException(env);
    if (!loaderWhy.empty() || loaded == nullptr) {
        if (!loaderWhy.empty()) {
            why = loaderWhy;
        }
        return nullptr;
    }
    // Still holds the FindClass failure at this point, which no longer counts once the loader has
    // found the class.
    why.clear();
    return static_cast<jclass>(frame.popKeeping(loaded));
}

std::string stringFrom(JNIEnv* env, jstring text) {
    if (text == nullptr) {
        return "";
    }
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (env->ExceptionCheck() || chars == nullptr) {
        env->ExceptionClear();
        return "";
    }
    // Copied before the release, after which chars may not be read. Modified UTF-8 writes U+0000
    // as two non-zero bytes, so the copy does not stop early at one.
    std::string copy(chars);
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

}  // namespace runa::android
