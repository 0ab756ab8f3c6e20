#pragma once
// What the native side keeps of the Java side for the life of the process: the VM, so that any
// thread can reach Java later, and the activity's class loader, so that threads the VM did not
// start can still find the app's own classes (JNI's FindClass on such a thread only sees the
// system classes).
//
// Both are set once and never released: the process ends with them, and touching the VM from a
// static destructor at exit, when it may already be gone, is what this avoids.

#include <jni.h>

#include <string>

namespace runa::android {

inline constexpr jint kJniVersion = JNI_VERSION_1_6;

// A local reference frame popped on every path, so that calls from a native thread that never
// returns to Java do not pile up local references there.
class LocalFrame {
  public:
    // Pushes a frame for `capacity` references; when that fails (or `env` is null) nothing is
    // pushed, no exception is left pending and pushed() is false.
    LocalFrame(JNIEnv* env, jint capacity);
    ~LocalFrame();
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    bool pushed() const { return pushed_; }
    // Pops the frame now, giving `result` back as a reference of the frame outside it.
    jobject popKeeping(jobject result);

  private:
    JNIEnv* env_;          // as given
    bool pushed_ = false;  // set by the constructor
};

// Keeps `vm` (the first one given wins; later calls with another VM are ignored).
void rememberJavaVM(JavaVM* vm);
// The kept VM, or null before JNI_OnLoad or the entry point has run.
JavaVM* javaVM();

// Keeps a global reference to the class loader of `object`'s class, the first time only.
// Clears (and logs) any Java exception raised on the way.
void rememberClassLoaderOf(JNIEnv* env, jobject object);
// The kept class loader (a global reference), or null.
jobject appClassLoader();

// The calling thread's JNIEnv, attaching the thread to the VM (as a daemon thread, until the
// thread ends) when it is not attached yet. Null when there is no VM or attaching fails.
JNIEnv* currentEnv();

// Clears the pending Java exception, if any, and gives its toString() ("" when none was
// pending).
std::string takeException(JNIEnv* env);

// The class named `className` ('/' or '.' separated): what FindClass finds from this thread,
// else what the app's class loader finds. A local reference, or null (with no exception
// pending) when neither knows the class; `why` then holds the last exception's text.
jclass findAppClass(JNIEnv* env, const std::string& className, std::string& why);

// Text of a Java string (modified UTF-8 as JNI gives it); "" for null.
std::string stringFrom(JNIEnv* env, jstring text);

}  // namespace runa::android
