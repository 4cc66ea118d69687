# Reads a DXF with ezdxf, audits it and prints what the tests compare, one entity a line:
#   version ACnnnn / types KIND ... (the entity types of the model space, as written) /
#   units N / layer NAME COLOUR LINEWEIGHT / font STYLE FILE / error TEXT / fix TEXT /
#   ARC layer cx cy r start end / LINE layer x1 y1 x2 y2 / POLY layer closed x y x y ... /
#   CIRCLE layer cx cy r / TEXT layer text
# and after each entity "PEN colour lineweight" as drawn, BYLAYER resolved through its layer.
# "fix" lines are what ezdxf's recover mode had to mend on loading.
import sys

import ezdxf
from ezdxf import recover

doc, recovered = recover.readfile(sys.argv[1])
for fix in recovered.fixes:
    print("fix", fix.message)
for error in recovered.errors:
    print("error", error.message)
auditor = doc.audit()
for error in auditor.errors:
    print("error", error.message)
print("version", doc.dxfversion)
print("types", " ".join(sorted({e.dxftype() for e in doc.modelspace()})))
print("units", doc.header.get("$INSUNITS", 0))
for layer in doc.layers:
    print("layer", layer.dxf.name, layer.dxf.color, layer.dxf.lineweight)
for style in doc.styles:
    print("font", style.dxf.name, style.dxf.font or "-")
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "ARC":
        c = e.dxf.center
        print("ARC", e.dxf.layer, repr(c.x), repr(c.y), repr(e.dxf.radius),
              repr(e.dxf.start_angle), repr(e.dxf.end_angle))
    elif kind == "LINE":
        print("LINE", e.dxf.layer, repr(e.dxf.start.x), repr(e.dxf.start.y),
              repr(e.dxf.end.x), repr(e.dxf.end.y))
    elif kind in ("POLYLINE", "LWPOLYLINE"):
        points = [(p[0], p[1]) for p in e.get_points("xy")] if kind == "LWPOLYLINE" else \
                 [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
        flat = " ".join(repr(v) for p in points for v in p)
        print("POLY", e.dxf.layer, int(e.is_closed), flat)
    elif kind == "CIRCLE":
        c = e.dxf.center
        print("CIRCLE", e.dxf.layer, repr(c.x), repr(c.y), repr(e.dxf.radius))
    elif kind == "TEXT":
        # As CAD programs show it: control codes such as %%d and \U+XXXX decoded.
        print("TEXT", e.dxf.layer, e.plain_text())
    else:
        print(kind, e.dxf.layer)
    layer = doc.layers.get(e.dxf.layer)
    colour = e.dxf.color if e.dxf.color != 256 else layer.dxf.color
    weight = e.dxf.lineweight if e.dxf.lineweight != -1 else layer.dxf.lineweight
    print("PEN", colour, weight)
