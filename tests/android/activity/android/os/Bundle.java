// Stand-in for the Android class, so that the host activity compiles without the SDK
// (scripts/check-phone-build): only what the activity uses.
package android.os;

public class Bundle {}
