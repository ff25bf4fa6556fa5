#!/usr/bin/env python3
"""Writes the table files the file tests open: good/ holds files that must open, bad/ files
that must fail with the message the tests expect. Run it from any folder after changing it;
the files are committed, so tests never depend on it."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# The example of docs/file-format.md, byte for byte what the writer produces for it.
EXAMPLE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
<METADATA>
<FIELDS>
<FIELD attrname="ID" fieldtype="autoinc" readonly="true"/>
<FIELD attrname="Name" fieldtype="string" width="20"/>
<FIELD attrname="Phone" fieldtype="string" width="20"/>
</FIELDS>
<PARAMS AUTOINCVALUE="4">
<INDEX name="iName" fields="Name" options="primary"/>
</PARAMS>
</METADATA>
<ROWDATA>
<ROW ID="2" Name="Anna Petrova" Phone="+7 900 555-01-02"/>
<ROW ID="3" Name="Tom &amp; Jerry" Phone="test2"/>
<ROW ID="1" Name="Иван Петров"/>
</ROWDATA>
</DATAPACKET>
"""

UTF8_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def declared(encoding):
    return EXAMPLE.replace('encoding="UTF-8"', f'encoding="{encoding}"')


def undeclared():
    return EXAMPLE.replace(' encoding="UTF-8"', "")


def replace_once(text, old, new):
    assert text.count(old) == 1, old
    return text.replace(old, new)


def cut_at(text, marker, extra=0):
    data = text.encode()
    return data[: data.index(marker.encode()) + extra]


GOOD = {
    "example.xml": EXAMPLE.encode(),
    "utf8-bom.xml": b"\xef\xbb\xbf" + EXAMPLE.encode(),
    "utf16le-bom.xml": b"\xff\xfe" + declared("UTF-16").encode("utf-16-le"),
    "utf16be-bom.xml": b"\xfe\xff" + declared("UTF-16").encode("utf-16-be"),
    "cp1251-declared.xml": declared("windows-1251").encode("cp1251"),
    "cp1251-undeclared.xml": undeclared().encode("cp1251"),
    "no-index.xml": replace_once(
        EXAMPLE,
        '<PARAMS AUTOINCVALUE="4">\n<INDEX name="iName" fields="Name" options="primary"/>\n'
        "</PARAMS>",
        '<PARAMS AUTOINCVALUE="4"/>',
    ).encode(),
    "no-autoinc-value.xml": replace_once(EXAMPLE, ' AUTOINCVALUE="4"', "").encode(),
    # Valid XML that the writer would lay out otherwise: comments, a processing instruction,
    # single quotes, an end tag, references, a line break inside a value (read as a blank).
    "odd-but-valid.xml": replace_once(
        replace_once(EXAMPLE, "<ROWDATA>\n", "<!-- rows follow -->\n<ROWDATA >\n<?note x?>\n"),
        '<ROW ID="3" Name="Tom &amp; Jerry" Phone="test2"/>',
        "<ROW ID='3'\n Name='Tom &#38; Jerry' Phone=\"t&#x65;st2\"></ROW>\n"
        "<!-- <ROW ID=\"9\" Name=\"not a row\"/> -->",
    ).encode(),
}

BILLION_LAUGHS = (
    '<?xml version="1.0"?>\n<!DOCTYPE DATAPACKET [\n<!ENTITY lol "lol">\n'
    + "".join(
        f'<!ENTITY lol{i} "{("&lol" + (str(i - 1) if i > 1 else "") + ";") * 10}">\n'
        for i in range(1, 10)
    )
    + "]>\n"
    + replace_once(EXAMPLE.split("\n", 1)[1], 'Name="Anna Petrova"', 'Name="&lol9;"')
)

EXTERNAL_ENTITY = (
    '<?xml version="1.0"?>\n'
    '<!DOCTYPE DATAPACKET [<!ENTITY secret SYSTEM "file:///etc/passwd">]>\n'
    + replace_once(EXAMPLE.split("\n", 1)[1], 'Name="Anna Petrova"', 'Name="&secret;"')
)

DEEP = replace_once(EXAMPLE, "<ROW ID=\"1\" Name=\"Иван Петров\"/>\n", "<a>" * 50000 + "</a>" * 50000 + "\n")

BAD = {
    "truncated-in-declaration.xml": EXAMPLE.encode()[:20],
    "truncated-in-fields.xml": cut_at(EXAMPLE, 'fieldtype="string"', 5),
    "truncated-in-row.xml": cut_at(EXAMPLE, "Tom &amp;", 4),
    "truncated-after-row.xml": cut_at(EXAMPLE, "</ROWDATA>"),
    "truncated-before-root-end.xml": cut_at(EXAMPLE, "</DATAPACKET>"),
    "wrong-root.xml": EXAMPLE.replace("DATAPACKET", "TABLE").encode(),
    "not-xml.xml": "ID;Name;Phone\n1;Иван Петров;\n".encode(),
    "binary-packet.xml": bytes([0x96, 0x19, 0xE0, 0xBD, 0x01, 0x00, 0x00, 0x00, 0x3C, 0x00]) + b"\x00" * 22,
    "whitespace-only.xml": b"  \n\t\r\n  \n",
    "empty.xml": b"",
    "entity-bomb.xml": BILLION_LAUGHS.encode(),
    "external-entity.xml": EXTERNAL_ENTITY.encode(),
    "undefined-entity.xml": replace_once(EXAMPLE, "Tom &amp; Jerry", "Tom&nbsp;Jerry").encode(),
    "bare-ampersand.xml": replace_once(EXAMPLE, "Tom &amp; Jerry", "Tom & Jerry").encode(),
    "bad-character-reference.xml": replace_once(EXAMPLE, "Tom &amp; Jerry", "Tom&#1;").encode(),
    "invalid-utf8.xml": EXAMPLE.encode().replace(b"Anna", b"An\xffna"),
    "control-character.xml": replace_once(EXAMPLE, "Anna", "An\x01na").encode(),
    "nul-byte.xml": replace_once(EXAMPLE, "Anna", "An\x00na").encode(),
    "mixed-encodings-declared.xml": EXAMPLE.encode().replace(
        "Tom".encode(), "Том".encode("cp1251")
    ),
    "mixed-encodings-bom.xml": b"\xef\xbb\xbf" + undeclared().encode().replace(
        "Tom".encode(), "Том".encode("cp1251")
    ),
    "bom-contradicts-declaration.xml": b"\xef\xbb\xbf" + declared("windows-1251").encode(),
    "unsupported-encoding.xml": declared("ISO-8859-5").encode(),
    "utf16-unpaired-surrogate.xml": b"\xff\xfe"
    + declared("UTF-16").encode("utf-16-le").replace("Anna".encode("utf-16-le"), b"A\x00\x00\xd8n\x00a\x00"),
    "huge-attribute.xml": replace_once(EXAMPLE, 'ID="3"', 'ID="' + "7" * 300000 + '"').encode(),
    "deep-nesting.xml": DEEP.encode(),
    "wrong-version.xml": replace_once(EXAMPLE, 'Version="2.0"', 'Version="1.0"').encode(),
    "second-root.xml": (EXAMPLE + "<DATAPACKET Version=\"2.0\"/>\n").encode(),
    "unknown-field-type.xml": replace_once(
        EXAMPLE, 'attrname="Phone" fieldtype="string" width="20"', 'attrname="Phone" fieldtype="blob"'
    ).encode(),
    "string-without-width.xml": replace_once(EXAMPLE, 'fieldtype="string" width="20"/>\n<FIELD attrname="Phone"', 'fieldtype="string"/>\n<FIELD attrname="Phone"').encode(),
    "no-field-list.xml": replace_once(
        EXAMPLE, EXAMPLE[EXAMPLE.index("<FIELDS>") : EXAMPLE.index("<PARAMS")], ""
    ).encode(),
    "empty-field-list.xml": replace_once(
        EXAMPLE, EXAMPLE[EXAMPLE.index("<FIELDS>") : EXAMPLE.index("<PARAMS")], "<FIELDS>\n</FIELDS>\n"
    ).encode(),
    "duplicate-field-names.xml": replace_once(EXAMPLE, 'attrname="Phone"', 'attrname="Name"').encode(),
    "field-name-not-xml-name.xml": replace_once(EXAMPLE, 'attrname="Phone"', 'attrname="Phone number"').encode(),
    "no-rows-section.xml": replace_once(
        EXAMPLE, EXAMPLE[EXAMPLE.index("<ROWDATA>") : EXAMPLE.index("</DATAPACKET>")], ""
    ).encode(),
    "duplicate-row-attribute.xml": replace_once(EXAMPLE, 'Phone="test2"', 'Name="Tom" Phone="test2"').encode(),
    "duplicate-field-attribute.xml": replace_once(
        EXAMPLE, 'attrname="Phone"', 'attrname="Phone" attrname="Telephone"'
    ).encode(),
    "unknown-row-attribute.xml": replace_once(EXAMPLE, 'Phone="test2"', 'Email="tom@example.org"').encode(),
    "id-not-a-number.xml": replace_once(EXAMPLE, 'ID="3"', 'ID="three"').encode(),
    "id-out-of-range.xml": replace_once(EXAMPLE, 'ID="3"', 'ID="9223372036854775808"').encode(),
    "float-not-a-number.xml": replace_once(
        replace_once(EXAMPLE, "</FIELDS>", '<FIELD attrname="Price" fieldtype="float"/>\n</FIELDS>'),
        'Phone="test2"',
        'Phone="test2" Price="1,5"',
    ).encode(),
    "text-in-rows.xml": replace_once(EXAMPLE, "<ROWDATA>\n", "<ROWDATA>\nAnna, Tom, Ivan\n").encode(),
    "row-with-content.xml": replace_once(
        EXAMPLE, '<ROW ID="1" Name="Иван Петров"/>', '<ROW ID="1"><Name>Иван Петров</Name></ROW>'
    ).encode(),
    "index-on-missing-field.xml": replace_once(EXAMPLE, 'fields="Name"', 'fields="Surname"').encode(),
    "bad-flag-value.xml": replace_once(EXAMPLE, 'AUTOINCVALUE="4"', 'AUTOINCVALUE="4" DISABLE_DELETES="yes"').encode(),
    "mismatched-end-tag.xml": replace_once(EXAMPLE, "</ROWDATA>", "</ROWDAT>").encode(),
}


def main():
    for folder, files in (("good", GOOD), ("bad", BAD)):
        (HERE / folder).mkdir(exist_ok=True)
        for name, data in files.items():
            (HERE / folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
