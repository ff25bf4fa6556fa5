#!/usr/bin/env python3
"""Writes the table files the file tests open: good/ holds files that must open, bad/ files
that must fail with the message the tests expect. Run it from any folder after changing it;
the files are committed, so tests never depend on it."""

import base64
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# The contact table's field list as the writer lays it out.
CONTACT_FIELDS = """<FIELDS>
<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>
<FIELD attrname="Name" fieldtype="string" WIDTH="20"/>
<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/>
</FIELDS>
"""

# The example of docs/file-format.md, byte for byte what the writer produces for it: the
# common layout.
EXAMPLE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
<METADATA>
""" + CONTACT_FIELDS + """<PARAMS AUTOINCVALUE="4" CONTACTS_INDEXDEFS="iName Name primary"/>
</METADATA>
<ROWDATA>
<ROW ID="2" Name="Anna Petrova" Phone="+7 900 555-01-02"/>
<ROW ID="3" Name="Tom &amp; Jerry" Phone="test2"/>
<ROW ID="1" Name="Иван Петров"/>
</ROWDATA>
</DATAPACKET>
"""

def replace_once(text, old, new):
    assert text.count(old) == 1, old
    return text.replace(old, new)


# The same table in the layout the program wrote before it wrote the common one. The bad
# files are made from it: the reader still reads that layout, and checks it as strictly.
EARLIER = replace_once(
    EXAMPLE,
    EXAMPLE[EXAMPLE.index("<FIELD ") : EXAMPLE.index("</METADATA>")],
    '<FIELD attrname="ID" fieldtype="autoinc" readonly="true"/>\n'
    '<FIELD attrname="Name" fieldtype="string" width="20"/>\n'
    '<FIELD attrname="Phone" fieldtype="string" width="20"/>\n'
    "</FIELDS>\n"
    '<PARAMS AUTOINCVALUE="4">\n<INDEX name="iName" fields="Name" options="primary"/>\n'
    "</PARAMS>\n",
)

UTF8_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def declared(encoding, text=EXAMPLE):
    return text.replace('encoding="UTF-8"', f'encoding="{encoding}"')


def undeclared(text=EXAMPLE):
    return text.replace(' encoding="UTF-8"', "")


def cut_at(text, marker, extra=0):
    data = text.encode()
    return data[: data.index(marker.encode()) + extra]


# The contact table as other programs write the common layout: one line, no encoding
# declared, names in windows-1251, rows in the order they were added, parameters of theirs.
COMMON_ONE_LINE = (
    '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>'
    '<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>'
    '<FIELD attrname="Name" fieldtype="string" WIDTH="20"/>'
    '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/></FIELDS>'
    '<PARAMS AUTOINCVALUE="6" LCID="1049" THEIR_NOTE="kept &amp; written back"/></METADATA>'
    '<ROWDATA><ROW ID="1" Name="Сидоров Пётр" Phone="+7 495 000-00-01"/>'
    '<ROW ID="2" Name="Anna Petrova" Phone="+7 495 000-00-02"/>'
    '<ROW ID="4" Name="Ёлкина Вера"/>'
    '<ROW ID="5" Name="Борис" Phone="test2"/></ROWDATA></DATAPACKET>'
)

# A packet saved with its changes unmerged: row 2 is the original of a record that row 5
# modifies (its phone), row 3 is deleted, row 4 inserted. The deleted record has the largest
# ID, and no AUTOINCVALUE is given.
CHANGE_LOG = """<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0">
<METADATA>
""" + CONTACT_FIELDS + """<PARAMS CHANGE_LOG="3 0 2 4 0 4 5 2 8"/>
</METADATA>
<ROWDATA>
<ROW ID="1" Name="Anna" Phone="111"/>
<ROW RowState="1" ID="2" Name="Boris" Phone="222"/>
<ROW RowState="2" ID="7" Name="Clara" Phone="333"/>
<ROW RowState="4" ID="5" Name="Dmitri" Phone="555"/>
<ROW RowState="8" Phone="test2"/>
</ROWDATA>
</DATAPACKET>
"""

# Field types of the common layout beyond the contact table's.
TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Code" fieldtype="string.uni" WIDTH="40" required="true"/>
<FIELD attrname="Price" fieldtype="r8"/>
<FIELD attrname="Count" fieldtype="i2"/>
<FIELD attrname="Stock" fieldtype="ui4"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW Code="Ж-1" Price="0.5" Count="-32768" Stock="4294967295"/>
<ROW Code="" Price="-1e-300" Count="32767" Stock="0"/>
</ROWDATA></DATAPACKET>
"""


def change_log(log, *replacements):
    text = replace_once(CHANGE_LOG, 'CHANGE_LOG="3 0 2 4 0 4 5 2 8"', f'CHANGE_LOG="{log}"')
    for old, new in replacements:
        text = replace_once(text, old, new)
    return text.encode()



def b64(data):
    return base64.b64encode(data).decode()


# A contact table with every field type of the common layout the program holds, laid out
# byte for byte as the writer lays it out, rows in Name order: a save writes it back as it is.
TYPED_FIELDS = """<FIELDS>
<FIELD attrname="ID" fieldtype="i4" readonly="TRUE" SUBTYPE="Autoinc"/>
<FIELD attrname="Name" fieldtype="string" WIDTH="40"/>
<FIELD attrname="Phone" fieldtype="string.uni" WIDTH="40"/>
<FIELD attrname="Birthday" fieldtype="date"/>
<FIELD attrname="Active" fieldtype="boolean"/>
<FIELD attrname="Balance" fieldtype="fixed" WIDTH="10" DECIMALS="2"/>
<FIELD attrname="Rate" fieldtype="fixedFMT" WIDTH="8" DECIMALS="4"/>
<FIELD attrname="Salary" fieldtype="r8" SUBTYPE="Money"/>
<FIELD attrname="Note" fieldtype="bin.hex" SUBTYPE="Text"/>
<FIELD attrname="WideNote" fieldtype="bin.hex" SUBTYPE="WideText"/>
<FIELD attrname="Markup" fieldtype="bin.hex" SUBTYPE="Formatted"/>
<FIELD attrname="Data" fieldtype="bin.hex" SUBTYPE="Binary"/>
<FIELD attrname="Photo" fieldtype="bin.hex" SUBTYPE="Graphics">
<PARAM Name="ORIGIN" Value="scanner &amp; co" Type="string"/>
</FIELD>
<FIELD attrname="Met" fieldtype="time"/>
<FIELD attrname="LastSeen" fieldtype="dateTime"/>
<FIELD attrname="Stamp" fieldtype="SQLdateTime"/>
<FIELD attrname="Key" fieldtype="string" SUBTYPE="Guid" WIDTH="38"/>
<FIELD attrname="Code" fieldtype="string" SUBTYPE="FixedChar" WIDTH="4"/>
<FIELD attrname="Level" fieldtype="i2" required="true"/>
<FIELD attrname="Home_phone" fieldname="Home phone" fieldtype="string" WIDTH="20" DISPLAYLABEL="Домашний"/>
</FIELDS>
"""

NOTE = b64("Позвонить в пятницу".encode("cp1251"))
WIDE_NOTE = b64("Заметка".encode("utf-16-le"))
MARKUP = b64(b"{\\rtf1 bold}")
DATA = b64(bytes(range(0, 256, 5)))
PHOTO = b64(b"\x89PNG\r\n\x1a\n" + b"\x00" * 40)
TWO_LINES = b64("first line\nsecond line".encode())

TYPED = (
    """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
<METADATA>
"""
    + TYPED_FIELDS
    + """<PARAMS AUTOINCVALUE="4" CONTACTS_INDEXDEFS="iName Name primary"/>
</METADATA>
<ROWDATA>
"""
    + f'<ROW ID="2" Name="Anna Petrova" Phone="+7 900 555-01-02" Birthday="19900315" Active="TRUE"'
    f' Balance="1234.50" Rate="-0.0125" Salary="1500.75" Note="{NOTE}"'
    f' WideNote="{WIDE_NOTE}" Markup="{MARKUP}" Data="{DATA}" Photo="{PHOTO}"'
    ' Met="14:30:05000" LastSeen="19900315T14:30:05000" Stamp="20240229T23:59:59999"'
    ' Key="{6F9619FF-8B86-D011-B42D-00C04FC964FF}" Code="AB12" Level="-32768" Home_phone="+7 495 000"/>\n'
    f'<ROW ID="3" Name="Boris" Active="FALSE" Balance="0.00" Note="{TWO_LINES}" Level="32767"/>\n'
    '<ROW ID="1" Name="Иван Петров" Balance="-1234.10" Salary="0.1" Level="0"/>\n'
    + """</ROWDATA>
</DATAPACKET>
"""
)


def typed_with(old, new):
    return replace_once(TYPED, old, new).encode()


# Change logs whose records changed more than once: each row of a record's chain replaces the
# one before. Row 1 is an unchanged record in every file.
def chain_file(log, *rows):
    return (
        """<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0">
<METADATA>
"""
        + CONTACT_FIELDS
        + f"""<PARAMS CHANGE_LOG="{log}"/>
</METADATA>
<ROWDATA>
<ROW ID="1" Name="Anna" Phone="111"/>
"""
        + "".join(f"<ROW {row}/>\n" for row in rows)
        + """</ROWDATA>
</DATAPACKET>
"""
    ).encode()


CHAINS = {
    "chain-insert-edit.xml": chain_file(
        "2 0 4 3 2 8", 'RowState="4" ID="2" Name="Boris" Phone="222"', 'RowState="8" Phone="test2"'
    ),
    "chain-edit-edit.xml": chain_file(
        "3 2 8 4 3 8",
        'RowState="1" ID="2" Name="Boris" Phone="222"',
        'RowState="8" Name="Borya"',
        'RowState="8" Phone="333"',
    ),
    "chain-edit-delete.xml": chain_file(
        "3 2 8 4 3 2",
        'RowState="1" ID="2" Name="Boris" Phone="222"',
        'RowState="8" Phone="333"',
        'RowState="2"',
    ),
    "chain-insert-delete.xml": chain_file(
        "2 0 4 3 2 2", 'RowState="4" ID="5" Name="Dmitri" Phone="555"', 'RowState="2" ID="5"'
    ),
    "chain-insert-edit-edit-delete.xml": chain_file(
        "2 0 4 3 2 8 4 3 8 5 4 2",
        'RowState="4" ID="9" Name="Eva" Phone="999"',
        'RowState="8" Name="Eve"',
        'RowState="8" Phone="1"',
        'RowState="2"',
    ),
}

CHAIN_CONTRADICTIONS = {
    "chain-links-to-itself.xml": chain_file(
        "2 0 4 3 3 8", 'RowState="4" ID="2" Name="Boris"', 'RowState="8" Phone="1"'
    ),
    "chain-loop.xml": chain_file(
        "2 3 8 3 2 8", 'RowState="8" Name="X"', 'RowState="8" Name="Y"'
    ),
    "chain-replaces-a-deletion.xml": chain_file(
        "2 0 2 3 2 8", 'RowState="2" ID="2" Name="Boris"', 'RowState="8" Phone="1"'
    ),
    "chain-insertion-replaces.xml": chain_file(
        "3 2 4", 'RowState="1" ID="2" Name="Boris"', 'RowState="4" ID="3" Name="Clara"'
    ),
}

# A Latin contact table for the encodings that have no Cyrillic letters.
LATIN = replace_once(EXAMPLE, "Иван Петров", "José Müller")

GOOD = {
    "example.xml": EXAMPLE.encode(),
    "utf8-bom.xml": b"\xef\xbb\xbf" + EXAMPLE.encode(),
    "utf16le-bom.xml": b"\xff\xfe" + declared("UTF-16").encode("utf-16-le"),
    "utf16be-bom.xml": b"\xfe\xff" + declared("UTF-16").encode("utf-16-be"),
    "cp1251-declared.xml": declared("windows-1251").encode("cp1251"),
    "cp1251-undeclared.xml": undeclared().encode("cp1251"),
    "earlier-layout.xml": EARLIER.encode(),
    "no-index.xml": replace_once(EXAMPLE, ' CONTACTS_INDEXDEFS="iName Name primary"', "").encode(),
    "common-one-line-cp1251.xml": COMMON_ONE_LINE.encode("cp1251"),
    "change-log.xml": CHANGE_LOG.encode(),
    "types.xml": TYPES.encode(),
    "no-autoinc-value.xml": replace_once(EXAMPLE, ' AUTOINCVALUE="4"', "").encode(),
    # Valid XML that the writer would lay out otherwise: comments, a processing instruction,
    # single quotes, an end tag, references, a line break inside a value (read as a blank).
    "typed-contacts.xml": TYPED.encode(),
    "no-rowdata.xml": replace_once(
        EXAMPLE, EXAMPLE[EXAMPLE.index("<ROWDATA>") : EXAMPLE.index("</DATAPACKET>")], ""
    ).encode(),
    "koi8-r-declared.xml": declared("koi8-r").encode("koi8-r"),
    "cp866-declared.xml": declared("cp866").encode("cp866"),
    "iso-8859-5-declared.xml": declared("ISO-8859-5").encode("iso-8859-5"),
    "windows-1252-declared.xml": declared("windows-1252", LATIN).encode("cp1252"),
    **CHAINS,
    "odd-but-valid.xml": replace_once(
        replace_once(EXAMPLE, "<ROWDATA>\n", "<!-- rows follow -->\n<ROWDATA >\n<?note x?>\n"),
        '<ROW ID="3" Name="Tom &amp; Jerry" Phone="test2"/>',
        "<ROW ID='3'\n Name='Tom &#38; Jerry' Phone=\"t&#x65;st2\"></ROW>\n"
        "<!-- <ROW ID=\"9\" Name=\"not a row\"/> -->",
    ).encode(),
}

COMMON_BAD = {
    "refused-field-type.xml": replace_once(
        EXAMPLE, 'attrname="Phone" fieldtype="string" WIDTH="20"', 'attrname="Phone" fieldtype="i16"'
    ).encode(),
    "refused-subtype.xml": replace_once(
        EXAMPLE, 'attrname="Phone" fieldtype="string"', 'attrname="Phone" fieldtype="string" SUBTYPE="Money"'
    ).encode(),
    "nested-type.xml": replace_once(
        EXAMPLE, '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/>', '<FIELD attrname="Phone" fieldtype="nested"/>'
    ).encode(),
    "field-with-unknown-child.xml": replace_once(
        EXAMPLE, '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/>',
        '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"><NOTE/></FIELD>',
    ).encode(),
    "bad-date.xml": typed_with('Birthday="19900315"', 'Birthday="19901345"'),
    "bad-time.xml": typed_with('Met="14:30:05000"', 'Met="25:00:00000"'),
    "bad-date-time.xml": typed_with('LastSeen="19900315T14:30:05000"', 'LastSeen="19900315 14:30:05000"'),
    "bad-boolean.xml": typed_with('Active="TRUE"', 'Active="yes"'),
    "fixed-too-many-digits.xml": typed_with('Balance="1234.50"', 'Balance="123456789.50"'),
    "fixed-too-many-decimals.xml": typed_with('Balance="1234.50"', 'Balance="1234.505"'),
    "fixed-with-exponent.xml": typed_with('Balance="1234.50"', 'Balance="1.2345e3"'),
    "bad-base64.xml": typed_with('Markup="', 'Markup="*'),
    "fixed-without-decimals.xml": typed_with('WIDTH="10" DECIMALS="2"', 'WIDTH="10"'),
    "duplicate-field-real-names.xml": typed_with('fieldname="Home phone"', 'fieldname="Phone"'),
    "attrname-with-blank.xml": typed_with('attrname="Home_phone" fieldname="Home phone"', 'attrname="Home phone"'),
    **CHAIN_CONTRADICTIONS,
    "utf8-declared-windows-1251.xml": declared("windows-1251").encode(),
    "utf7-declared.xml": declared("UTF-7").encode("utf-7"),
    "utf32-declared.xml": declared("UTF-32").encode(),
    "ebcdic.xml": declared("IBM037", LATIN.replace("é", "e").replace("ü", "u")).encode("cp037"),
    "nested-table.xml": replace_once(
        EXAMPLE,
        '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/>',
        '<FIELD attrname="Phone" fieldtype="nested"><FIELDS/></FIELD>',
    ).encode(),
    "small-integer-out-of-range.xml": replace_once(TYPES, 'Count="32767"', 'Count="32768"').encode(),
    "unicode-width-odd.xml": replace_once(TYPES, 'WIDTH="40"', 'WIDTH="41"').encode(),
    "field-named-row-state.xml": replace_once(EXAMPLE, 'attrname="Phone"', 'attrname="RowState"').encode(),
    "log-not-whole-entries.xml": change_log("3 0 2 4 0"),
    "log-row-outside-rows.xml": change_log("3 0 2 4 0 4 5 2 8 9 0 4"),
    "log-modified-without-original.xml": change_log("3 0 2 4 0 4 5 0 8"),
    "log-replaces-no-original.xml": change_log("3 0 2 4 0 4 5 1 8"),
    "log-row-replaced-twice.xml": change_log(
        "3 0 2 4 0 4 5 2 8 6 2 8", ("</ROWDATA>", '<ROW RowState="8" Name="Bob"/>\n</ROWDATA>')
    ),
    "log-state-disagrees.xml": change_log("3 0 2 4 0 2 5 2 8"),
    "log-leaves-out-a-row.xml": change_log("3 0 2 5 2 8"),
    "log-leaves-out-an-original.xml": change_log("3 0 2 4 0 4"),
    "row-state-nested.xml": change_log("3 0 2 4 0 4 5 2 8", ('RowState="4"', 'RowState="64"')),
}

BILLION_LAUGHS = (
    '<?xml version="1.0"?>\n<!DOCTYPE DATAPACKET [\n<!ENTITY lol "lol">\n'
    + "".join(
        f'<!ENTITY lol{i} "{("&lol" + (str(i - 1) if i > 1 else "") + ";") * 10}">\n'
        for i in range(1, 10)
    )
    + "]>\n"
    + replace_once(EARLIER.split("\n", 1)[1], 'Name="Anna Petrova"', 'Name="&lol9;"')
)

EXTERNAL_ENTITY = (
    '<?xml version="1.0"?>\n'
    '<!DOCTYPE DATAPACKET [<!ENTITY secret SYSTEM "file:///etc/passwd">]>\n'
    + replace_once(EARLIER.split("\n", 1)[1], 'Name="Anna Petrova"', 'Name="&secret;"')
)

DEEP = replace_once(EARLIER, "<ROW ID=\"1\" Name=\"Иван Петров\"/>\n", "<a>" * 50000 + "</a>" * 50000 + "\n")

BAD = {
    "truncated-in-declaration.xml": EARLIER.encode()[:20],
    "truncated-in-fields.xml": cut_at(EARLIER, 'fieldtype="string"', 5),
    "truncated-in-row.xml": cut_at(EARLIER, "Tom &amp;", 4),
    "truncated-after-row.xml": cut_at(EARLIER, "</ROWDATA>"),
    "truncated-before-root-end.xml": cut_at(EARLIER, "</DATAPACKET>"),
    "wrong-root.xml": EARLIER.replace("DATAPACKET", "TABLE").encode(),
    "not-xml.xml": "ID;Name;Phone\n1;Иван Петров;\n".encode(),
    "binary-packet.xml": bytes([0x96, 0x19, 0xE0, 0xBD, 0x01, 0x00, 0x00, 0x00, 0x3C, 0x00]) + b"\x00" * 22,
    "whitespace-only.xml": b"  \n\t\r\n  \n",
    "empty.xml": b"",
    "entity-bomb.xml": BILLION_LAUGHS.encode(),
    "external-entity.xml": EXTERNAL_ENTITY.encode(),
    "undefined-entity.xml": replace_once(EARLIER, "Tom &amp; Jerry", "Tom&nbsp;Jerry").encode(),
    "bare-ampersand.xml": replace_once(EARLIER, "Tom &amp; Jerry", "Tom & Jerry").encode(),
    "bad-character-reference.xml": replace_once(EARLIER, "Tom &amp; Jerry", "Tom&#1;").encode(),
    "invalid-utf8.xml": EARLIER.encode().replace(b"Anna", b"An\xffna"),
    "control-character.xml": replace_once(EARLIER, "Anna", "An\x01na").encode(),
    "nul-byte.xml": replace_once(EARLIER, "Anna", "An\x00na").encode(),
    "mixed-encodings-declared.xml": EARLIER.encode().replace(
        "Tom".encode(), "Том".encode("cp1251")
    ),
    "mixed-encodings-bom.xml": b"\xef\xbb\xbf" + undeclared(EARLIER).encode().replace(
        "Tom".encode(), "Том".encode("cp1251")
    ),
    "bom-contradicts-declaration.xml": b"\xef\xbb\xbf" + declared("windows-1251", EARLIER).encode(),
    "unsupported-encoding.xml": declared("x-unheard-of", EARLIER).encode(),
    "utf16-unpaired-surrogate.xml": b"\xff\xfe"
    + declared("UTF-16", EARLIER).encode("utf-16-le").replace("Anna".encode("utf-16-le"), b"A\x00\x00\xd8n\x00a\x00"),
    "huge-attribute.xml": replace_once(EARLIER, 'ID="3"', 'ID="' + "7" * 300000 + '"').encode(),
    "deep-nesting.xml": DEEP.encode(),
    "wrong-version.xml": replace_once(EARLIER, 'Version="2.0"', 'Version="1.0"').encode(),
    "second-root.xml": (EARLIER + "<DATAPACKET Version=\"2.0\"/>\n").encode(),
    "unknown-field-type.xml": replace_once(
        EARLIER, 'attrname="Phone" fieldtype="string" width="20"', 'attrname="Phone" fieldtype="blob"'
    ).encode(),
    "string-without-width.xml": replace_once(EARLIER, 'fieldtype="string" width="20"/>\n<FIELD attrname="Phone"', 'fieldtype="string"/>\n<FIELD attrname="Phone"').encode(),
    "no-field-list.xml": replace_once(
        EARLIER, EARLIER[EARLIER.index("<FIELDS>") : EARLIER.index("<PARAMS")], ""
    ).encode(),
    "empty-field-list.xml": replace_once(
        EARLIER, EARLIER[EARLIER.index("<FIELDS>") : EARLIER.index("<PARAMS")], "<FIELDS>\n</FIELDS>\n"
    ).encode(),
    "duplicate-field-names.xml": replace_once(EARLIER, 'attrname="Phone"', 'attrname="Name"').encode(),
    "field-name-not-xml-name.xml": replace_once(EARLIER, 'attrname="Phone"', 'attrname="Phone number"').encode(),
    "duplicate-row-attribute.xml": replace_once(EARLIER, 'Phone="test2"', 'Name="Tom" Phone="test2"').encode(),
    "duplicate-field-attribute.xml": replace_once(
        EARLIER, 'attrname="Phone"', 'attrname="Phone" attrname="Telephone"'
    ).encode(),
    "unknown-row-attribute.xml": replace_once(EARLIER, 'Phone="test2"', 'Email="tom@example.org"').encode(),
    "id-not-a-number.xml": replace_once(EARLIER, 'ID="3"', 'ID="three"').encode(),
    "id-out-of-range.xml": replace_once(EARLIER, 'ID="3"', 'ID="9223372036854775808"').encode(),
    "float-not-a-number.xml": replace_once(
        replace_once(EARLIER, "</FIELDS>", '<FIELD attrname="Price" fieldtype="float"/>\n</FIELDS>'),
        'Phone="test2"',
        'Phone="test2" Price="1,5"',
    ).encode(),
    "text-in-rows.xml": replace_once(EARLIER, "<ROWDATA>\n", "<ROWDATA>\nAnna, Tom, Ivan\n").encode(),
    "row-with-content.xml": replace_once(
        EARLIER, '<ROW ID="1" Name="Иван Петров"/>', '<ROW ID="1"><Name>Иван Петров</Name></ROW>'
    ).encode(),
    "index-on-missing-field.xml": replace_once(EARLIER, 'fields="Name"', 'fields="Surname"').encode(),
    "bad-flag-value.xml": replace_once(EARLIER, 'AUTOINCVALUE="4"', 'AUTOINCVALUE="4" DISABLE_DELETES="yes"').encode(),
    # Not well-formed in ways a lenient parser lets pass.
    "lt-in-attribute.xml": replace_once(EARLIER, "Anna Petrova", "Ann<FIELD").encode(),
    "declaration-version-broken.xml": replace_once(EARLIER, UTF8_DECLARATION, '<?xml version="2.*" "x"?>').encode(),
    "declaration-with-reference.xml": replace_once(EARLIER, UTF8_DECLARATION, '<?xm&lt;rsion="1.0"?>').encode(),
    "declaration-not-at-start.xml": ("\n" + EARLIER).encode(),
    "doctype-after-comment.xml": replace_once(EARLIER, "<DATAPACKET", "<!-- note --><!DOCTYPE DATAPACKET>\n<DATAPACKET").encode(),
    "double-hyphen-in-comment.xml": replace_once(EARLIER, "<ROWDATA>", "<!-- a -- b -->\n<ROWDATA>").encode(),
    "mismatched-end-tag.xml": replace_once(EARLIER, "</ROWDATA>", "</ROWDAT>").encode(),
    # 400 fields by 20,000 empty rows: 8 million cells from a file of 180 KB.
    "too-many-cells.xml": (
        '<?xml version="1.0" encoding="UTF-8"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>\n'
        + "".join(f'<FIELD attrname="F{i}" fieldtype="i4"/>\n' for i in range(400))
        + "</FIELDS></METADATA><ROWDATA>\n" + "<ROW/>\n" * 20000 + "</ROWDATA></DATAPACKET>\n"
    ).encode(),
}

# Odd shapes: one part of a small file grown to thousands of entries, its one fault at the
# end, so that the reader must find it among all those before it.
MANY = 5000
BAD.update({
    "nul-first.xml": b"\x00" + EXAMPLE.encode(),
    "many-parameters-last-repeats-a-name.xml": replace_once(
        EXAMPLE, 'AUTOINCVALUE="4"', 'AUTOINCVALUE="4"' + "".join(f' P{i}="{i}"' for i in range(MANY)) + ' P0="0"'
    ).encode(),
    "many-indexes-last-repeats-a-name.xml": replace_once(
        EXAMPLE, "iName Name primary", ";".join(f"i{i} Name" for i in range(MANY)) + ";i0 Phone"
    ).encode(),
    "many-index-elements-last-on-missing-field.xml": replace_once(
        EARLIER,
        "</PARAMS>",
        "".join(f'<INDEX name="i{i}" fields="Name"/>\n' for i in range(MANY))
        + '<INDEX name="last" fields="Surname"/>\n</PARAMS>',
    ).encode(),
    # The index names of the parameter are placed again among the elements' many.
    "many-index-elements-last-repeats-a-parameters-name.xml": replace_once(
        EXAMPLE,
        'CONTACTS_INDEXDEFS="iName Name primary"/>',
        'CONTACTS_INDEXDEFS="' + ";".join(f"p{i} Name" for i in range(10)) + '">\n'
        + "".join(f'<INDEX name="i{i}" fields="Name"/>\n' for i in range(MANY))
        + '<INDEX name="p3" fields="Phone"/>\n</PARAMS>',
    ).encode(),
    "many-fields-last-repeats-a-name.xml": replace_once(
        EXAMPLE, "</FIELDS>", "".join(f'<FIELD attrname="F{i}" fieldtype="i4"/>\n' for i in range(MANY)) + '<FIELD attrname="F0" fieldtype="i4"/>\n</FIELDS>'
    ).encode(),
})

# Seeds of the odd shapes for the fuzzer, each within the 16 KB it mutates, so that it works
# on files where one part holds hundreds of entries.
FEW = 300
FUZZ_SEEDS = {
    "many-parameters.xml": replace_once(
        EXAMPLE, 'AUTOINCVALUE="4"', 'AUTOINCVALUE="4"' + "".join(f' P{i}="{i}"' for i in range(FEW))
    ).encode(),
    "many-indexes.xml": replace_once(
        EXAMPLE, "iName Name primary", ";".join(f"i{i} Name" for i in range(FEW)) + ";iName Name primary"
    ).encode(),
    "many-index-elements.xml": replace_once(
        EARLIER, "</PARAMS>", "".join(f'<INDEX name="i{i}" fields="Phone"/>\n' for i in range(FEW)) + "</PARAMS>"
    ).encode(),
    "many-fields.xml": replace_once(
        EXAMPLE, "</FIELDS>", "".join(f'<FIELD attrname="F{i}" fieldtype="i4"/>\n' for i in range(FEW)) + "</FIELDS>"
    ).encode(),
    "many-field-attributes.xml": replace_once(
        EXAMPLE,
        '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"/>',
        '<FIELD attrname="Phone" fieldtype="string" WIDTH="20"' + "".join(f' A{i}=""' for i in range(FEW))
        + '><PARAM' + "".join(f' B{i}=""' for i in range(FEW)) + "/>" + "<PARAM/>" * FEW + "</FIELD>",
    ).encode(),
}


def main():
    for folder, files in (("good", GOOD), ("bad", {**BAD, **COMMON_BAD}), ("../../fuzz/corpus", FUZZ_SEEDS)):
        (HERE / folder).mkdir(exist_ok=True)
        for name, data in files.items():
            (HERE / folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
