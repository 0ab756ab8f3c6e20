// Stand-in for the Android class, so that the host activity compiles without the SDK
// (scripts/check-phone-build): only what the activity uses.
package android.util;

public final class Log {
    public static int e(String tag, String message, Throwable thrown) {
        return 0;
    }
}
