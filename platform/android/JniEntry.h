#pragma once
// Where the Android side enters the library.
//
// The VM calls JNI_OnLoad when the host activity loads the library; the activity then calls its
// native method nativeInit() once it has made its view, which hands the Java environment and the
// activity to runa_android_init. That sets the native side up and creates the application
// object; the front end then drives the application's launch and lifecycle hooks.

#include <jni.h>

namespace engine {
class Application;
}

extern "C" {

// Keeps the VM so that threads the VM did not start can reach Java later.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);

// The entry point. Writes one debug line with the tag "main" naming itself, installs the Android
// log sink, keeps the VM and the activity's class loader, installs the JNI host bridge, puts the
// settings store in the activity's files folder, copies the asset pack out of the package into
// "<files>/pack" and makes it the resource root, and creates the application object. Calling it
// again (a recreated activity) keeps what is in place and creates no second application. A null
// `env` or `activity` skips the steps that need them (logged) but still creates the application.
JNIEXPORT void runa_android_init(JNIEnv* env, jobject activity);

// The host activity's `private native void nativeInit()`.
JNIEXPORT void JNICALL Java_com_kavo_game_runa_runa_nativeInit(JNIEnv* env, jobject activity);

}  // extern "C"

namespace runa::android {

// The folder under the files folder that holds the copy of the asset pack.
inline constexpr char kPackCopyFolder[] = "pack";

// The application object the entry point created, or null before it ran.
engine::Application* createdApplication();

}  // namespace runa::android
