"""Particle systems under lz/: XML property lists with the usual emitter keys, and textures."""

from assetgen.paint import Canvas, star_points
from assetgen.sheet import PLIST_HEAD


def _tex_wood(variant):
    if variant == 1:
        c = Canvas(18, 8)
        c.polygon([(1, 2), (16, 0), (17, 6), (2, 7)], fill="#c98a3e", outline="#5c3a12", width=1.2)
        c.line([(4, 4), (14, 3)], "#7a4d1a", 1)
    else:
        c = Canvas(12, 12)
        c.polygon([(1, 3), (9, 1), (11, 9), (3, 11)], fill="#a0642a", outline="#4a2a0c", width=1.2)
    return c.finish()


def _tex_stone(variant):
    c = Canvas(14, 14) if variant == 1 else Canvas(10, 10)
    s = 14 if variant == 1 else 10
    c.polygon([(1, s * 0.6), (s * 0.3, 1), (s * 0.8, s * 0.2), (s - 1, s * 0.7), (s * 0.5, s - 1)],
              fill="#9aa2ad" if variant == 1 else "#7b828c", outline="#3f444c", width=1.2)
    return c.finish()


def _tex_star(kind):
    if kind == "star2":
        c = Canvas(24, 24)
        c.polygon(star_points(12, 12.5, 11, 4.6), fill="#fff08a", outline="#ffb31a", width=1.2)
    elif kind == "stars2":
        c = Canvas(32, 32)
        for cx, cy, r in ((10, 10, 7), (22, 14, 5), (14, 24, 6)):
            c.polygon(star_points(cx, cy, r, r * 0.42), fill="#ffffff")
    else:
        c = Canvas(20, 20)
        c.polygon(star_points(10, 10, 9.5, 2.6, 4, rot=0), fill="#ffe14d")
        c.circle(10, 10, 3, fill="#ffffff")
    return c.finish()


def _tex_glow():
    c = Canvas(32, 32)
    c.radial(16, 16, 15.5, (255, 255, 255, 255), (255, 230, 120, 0), steps=24)
    return c.finish()


def _tex_glass():
    c = Canvas(14, 16)
    c.polygon([(2, 1), (12, 5), (7, 15)], fill=(150, 230, 255, 200), outline=(40, 140, 190, 230),
              width=1.2)
    return c.finish()


def _tex_cloud():
    c = Canvas(32, 32)
    for cx, cy, r in ((12, 18, 9), (20, 14, 10), (20, 21, 8)):
        c.radial(cx, cy, r, (255, 255, 255, 230), (235, 235, 235, 0), steps=16)
    return c.finish()


def _tex_gold():
    c = Canvas(16, 16)
    c.polygon(star_points(8, 8, 7.5, 2.2, 4, rot=0), fill="#ffd21a")
    c.circle(8, 8, 2.5, fill="#ffffff")
    return c.finish()


def _tex_fire():
    c = Canvas(24, 24)
    c.radial(12, 12, 11.5, (255, 250, 200, 255), (255, 120, 0, 0), steps=20)
    return c.finish()


def _c(r, g, b, a):
    return (r / 255, g / 255, b / 255, a / 255)


def _emitter(texture, max_p, duration, rate, life, life_var, speed, speed_var, angle, angle_var,
             gravity, size0, size1, col0, col1, size0_var=0.0, pos_var=(4, 4), spin=(0, 0),
             blend=(770, 771)):
    return dict(texture=texture, maxParticles=max_p, duration=duration, emissionRate=rate,
                particleLifespan=life, particleLifespanVariance=life_var, speed=speed,
                speedVariance=speed_var, angle=angle, angleVariance=angle_var,
                gravityx=gravity[0], gravityy=gravity[1], startParticleSize=size0,
                startParticleSizeVariance=size0_var, finishParticleSize=size1,
                finishParticleSizeVariance=0.0, start=col0, finish=col1,
                sourcePositionVariancex=pos_var[0], sourcePositionVariancey=pos_var[1],
                rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=spin[0],
                rotationEndVariance=spin[1], blendFuncSource=blend[0],
                blendFuncDestination=blend[1])


ADD = (770, 1)

# file -> (texture file, texture picture, emitter)
SYSTEMS = [
    ("lz/woodbreak.plist", "lz/woodpiece1.png", lambda: _tex_wood(1),
     _emitter("woodpiece1.png", 14, 0.12, 110, 0.7, 0.2, 260, 90, 90, 70, (0, -900), 18, 12,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), spin=(360, 360))),
    ("lz/woodbreak2.plist", "lz/woodpiece2.png", lambda: _tex_wood(2),
     _emitter("woodpiece2.png", 12, 0.12, 100, 0.7, 0.2, 220, 80, 90, 80, (0, -900), 12, 10,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), spin=(-360, 360))),
    ("lz/stonebreak.plist", "lz/stone_1.png", lambda: _tex_stone(1),
     _emitter("stone_1.png", 12, 0.1, 120, 0.6, 0.2, 240, 80, 90, 70, (0, -1000), 14, 10,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), spin=(180, 180))),
    ("lz/stonebreak2.plist", "lz/stone_2.png", lambda: _tex_stone(2),
     _emitter("stone_2.png", 12, 0.1, 120, 0.6, 0.2, 200, 80, 90, 80, (0, -1000), 10, 8,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), spin=(180, 180))),
    ("lz/eatgolda1.plist", "lz/star2.png", lambda: _tex_star("star2"),
     _emitter("star2.png", 16, 0.1, 160, 0.5, 0.15, 180, 40, 90, 180, (0, 0), 24, 6,
              _c(255, 255, 200, 255), _c(255, 200, 40, 0), spin=(180, 90), blend=ADD)),
    ("lz/eatgolda2.plist", "lz/stars2.png", lambda: _tex_star("stars2"),
     _emitter("stars2.png", 8, 0.1, 80, 0.6, 0.2, 90, 30, 90, 180, (0, 0), 28, 40,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), blend=ADD)),
    ("lz/eatgolda3.plist", "lz/star3a.png", lambda: _tex_star("star3a"),
     _emitter("star3a.png", 10, 0.1, 100, 0.45, 0.1, 140, 40, 90, 180, (0, -200), 20, 4,
              _c(255, 240, 120, 255), _c(255, 160, 0, 0), spin=(360, 0), blend=ADD)),
    ("lz/eatgolda4.plist", "lz/gq.png", lambda: _tex_glow(),
     _emitter("gq.png", 2, 0.05, 40, 0.35, 0.0, 0, 0, 90, 0, (0, 0), 20, 90,
              _c(255, 255, 220, 230), _c(255, 220, 120, 0), pos_var=(0, 0), blend=ADD)),
    ("lz/glassbreak.plist", "lz/glasspiece1.png", lambda: _tex_glass(),
     _emitter("glasspiece1.png", 16, 0.12, 130, 0.7, 0.2, 260, 100, 90, 80, (0, -900), 14, 10,
              _c(255, 255, 255, 255), _c(255, 255, 255, 0), spin=(360, 360))),
    ("lz/smoke1.plist", "lz/cloud.png", lambda: _tex_cloud(),
     _emitter("cloud.png", 10, 0.1, 100, 0.6, 0.15, 60, 20, 90, 180, (0, 40), 28, 56,
              _c(240, 240, 240, 220), _c(200, 200, 200, 0), pos_var=(10, 6))),
    ("lz/gold1.plist", "lz/gold.png", lambda: _tex_gold(),
     _emitter("gold.png", 8, 0.08, 100, 0.35, 0.1, 120, 30, 90, 180, (0, 0), 16, 4,
              _c(255, 240, 150, 255), _c(255, 200, 0, 0), blend=ADD)),
    ("lz/gold2.plist", "lz/fire.png", lambda: _tex_fire(),
     _emitter("fire.png", 4, 0.05, 80, 0.25, 0.05, 30, 10, 90, 180, (0, 0), 24, 44,
              _c(255, 230, 120, 220), _c(255, 120, 0, 0), pos_var=(2, 2), blend=ADD)),
]


def _real(v):
    s = ("%.6f" % v).rstrip("0")
    return s + "0" if s.endswith(".") else s


def particle_plist(e):
    items = [
        ("angle", "real", e["angle"]), ("angleVariance", "real", e["angleVariance"]),
        ("blendFuncDestination", "integer", e["blendFuncDestination"]),
        ("blendFuncSource", "integer", e["blendFuncSource"]),
        ("duration", "real", e["duration"]), ("emissionRate", "real", e["emissionRate"]),
        ("emitterType", "integer", 0),
    ]
    for prefix, col in (("finishColor", e["finish"]),):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), col):
            items.append((prefix + ch, "real", v))
            items.append((prefix + "Variance" + ch, "real", 0.0))
    items += [
        ("finishParticleSize", "real", e["finishParticleSize"]),
        ("finishParticleSizeVariance", "real", e["finishParticleSizeVariance"]),
        ("gravityx", "real", e["gravityx"]), ("gravityy", "real", e["gravityy"]),
        ("maxParticles", "integer", e["maxParticles"]),
        ("particleLifespan", "real", e["particleLifespan"]),
        ("particleLifespanVariance", "real", e["particleLifespanVariance"]),
        ("radialAccelVariance", "real", 0.0), ("radialAcceleration", "real", 0.0),
        ("rotationEnd", "real", e["rotationEnd"]),
        ("rotationEndVariance", "real", e["rotationEndVariance"]),
        ("rotationStart", "real", e["rotationStart"]),
        ("rotationStartVariance", "real", e["rotationStartVariance"]),
        ("sourcePositionVariancex", "real", e["sourcePositionVariancex"]),
        ("sourcePositionVariancey", "real", e["sourcePositionVariancey"]),
        ("sourcePositionx", "real", 0.0), ("sourcePositiony", "real", 0.0),
        ("speed", "real", e["speed"]), ("speedVariance", "real", e["speedVariance"]),
    ]
    for prefix, col in (("startColor", e["start"]),):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), col):
            items.append((prefix + ch, "real", v))
            items.append((prefix + "Variance" + ch, "real", 0.0))
    items += [
        ("startParticleSize", "real", e["startParticleSize"]),
        ("startParticleSizeVariance", "real", e["startParticleSizeVariance"]),
        ("tangentialAccelVariance", "real", 0.0), ("tangentialAcceleration", "real", 0.0),
        ("textureFileName", "string", e["texture"]),
    ]
    items.sort(key=lambda t: t[0])
    out = [PLIST_HEAD, "<dict>\n"]
    for key, kind, v in items:
        out.append("    <key>%s</key>\n" % key)
        if kind == "real":
            out.append("    <real>%s</real>\n" % _real(v))
        elif kind == "integer":
            out.append("    <integer>%d</integer>\n" % v)
        else:
            out.append("    <string>%s</string>\n" % v)
    out += ["</dict>\n", "</plist>\n"]
    return "".join(out)


def add_particles(pack):
    done = []
    for plist, tex_path, tex_fn, emitter in SYSTEMS:
        pack.add_picture(tex_path, tex_fn(), "particle texture")
        pack.add_text("res/" + plist, particle_plist(emitter),
                      "particle system: %d particles, %.2f s burst, texture %s"
                      % (emitter["maxParticles"], emitter["duration"], emitter["texture"]))
        done.append((plist, tex_path))
    return done

