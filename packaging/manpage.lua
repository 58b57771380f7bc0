-- Turns a docs/ page into a manual page (pandoc Lua filter, for `-t man`).
--
-- A page starts with "# program — one-line summary" (a colon or a plain
-- hyphen may stand for the dash). The text before the first "##" heading is
-- the description; each "##" heading starts a section, "###" a subsection.
-- The man page gets its sections in the usual order, whatever order the page
-- reads best in: NAME, SYNOPSIS, DESCRIPTION (the opening text followed by a
-- "Description" section, if any), the page's other sections as they come,
-- then KEYS, EXIT STATUS, EXAMPLE and SEE ALSO. A page that lacks one of the
-- sections every program's page has, or the summary in its heading, still
-- becomes a man page, with a warning; scripts/check-package.sh fails on such
-- a page, so the build goes on while the test points at the page.
--
-- Commands in code are written for a checkout ("build/bin/scenelearn"); on
-- an installed system the programs are on the PATH, so the folder is dropped.

local stringify = pandoc.utils.stringify
local upper = pandoc.text.upper

local required = {"SYNOPSIS", "KEYS", "EXIT STATUS", "EXAMPLE"}
local closing = {"KEYS", "EXIT STATUS", "EXAMPLE", "SEE ALSO"}

local function warn(message)
  io.stderr:write("manpage.lua: warning: " .. message .. "\n")
end

local function without_build_folder(text)
  return (text:gsub("build/bin/(%w)", "%1"))
end

local function split_title(text)
  for _, separator in ipairs({" — ", ": ", " - "}) do
    local at = text:find(separator, 1, true)
    if at then
      return text:sub(1, at - 1), text:sub(at + #separator)
    end
  end
  return nil, nil
end

-- Table column widths, as shares of the line: a column of short texts (a
-- key, a window name) gets what its longest text needs, the columns of
-- longer texts share the rest. The widths pandoc takes from a wide source
-- line add up to the whole line, more than fits once tbl puts gaps between
-- the columns; short tables have none, and tbl squeezes them narrow.
local line_chars = 64  -- an 80-column terminal less the page's indent and the gaps
local short_chars = 24

local function fit_table(t)
  local longest = {}
  for i = 1, #t.colspecs do longest[i] = 1 end
  local function measure(rows)
    for _, row in ipairs(rows) do
      for i, cell in ipairs(row.cells) do
        local text = stringify(cell.contents)
        longest[i] = math.max(longest[i] or 1, utf8.len(text) or #text)
      end
    end
  end
  measure(t.head.rows)
  for _, body in ipairs(t.bodies) do measure(body.body) end
  local fixed, flexible = 0, 0
  for i = 1, #t.colspecs do
    if longest[i] <= short_chars then fixed = fixed + longest[i] + 1 else flexible = flexible + longest[i] end
  end
  local room = math.max(line_chars - fixed, 0)
  for i, column in ipairs(t.colspecs) do
    local chars = longest[i] <= short_chars and longest[i] + 1 or room * longest[i] / flexible
    t.colspecs[i] = {column[1], chars / (line_chars + 8)}
  end
  -- A table is kept on one page: tbl warns when a row's text block would
  -- cross a page break, and a table started near the foot of a page moves
  -- as a whole to the next. Two lines a row (the longer texts wrap once)
  -- and the head's rule; a page has 66.
  local rows = #t.head.rows
  for _, body in ipairs(t.bodies) do rows = rows + #body.body end
  local need = math.min(2 * rows + 2, 60)
  return {pandoc.RawBlock("man", ".ne " .. need .. "v"), t}
end

local function walk_code(blocks)
  return pandoc.walk_block(pandoc.Div(blocks), {
    Table = fit_table,
    CodeBlock = function(b) b.text = without_build_folder(b.text); return b end,
    Code = function(c) c.text = without_build_folder(c.text); return c end,
  }).content
end

function Pandoc(doc)
  local name, summary
  local sections = {}  -- title -> list of blocks
  local order = {}     -- titles in page order
  local current = nil
  local function open(title)
    if not sections[title] then
      sections[title] = {}
      table.insert(order, title)
    end
    current = sections[title]
  end

  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 and not name then
      local heading = stringify(block.content)
      name, summary = split_title(heading)
      if not name then
        warn("the first heading should read \"# program — summary\", not \"# " .. heading .. "\"")
        name = heading
      end
      open("DESCRIPTION")
    elseif block.t == "Header" and block.level == 1 then
      warn("a page has one \"#\" heading; sections start with \"##\"")
      open(upper(stringify(block.content)))
    elseif current == nil then
      error("the page must start with \"# program — summary\"")
    elseif block.t == "Header" and block.level == 2 then
      open(upper(stringify(block.content)))
    else
      if block.t == "Header" then block.level = block.level - 1 end
      table.insert(current, block)
    end
  end

  for _, title in ipairs(required) do
    if not sections[title] then
      warn("the page of " .. name .. " has no \"## " .. title:sub(1, 1) .. title:sub(2):lower() .. "\" section")
    end
  end
  if not summary then
    -- The opening sentence stands in for the missing summary.
    local first = sections.DESCRIPTION[1]
    summary = first and stringify(first):match("^[^.]*") or name
  end

  local placed = {NAME = true, SYNOPSIS = true, DESCRIPTION = true}
  for _, title in ipairs(closing) do placed[title] = true end
  local sequence = {"SYNOPSIS", "DESCRIPTION"}
  for _, title in ipairs(order) do
    if not placed[title] then table.insert(sequence, title) end
  end
  for _, title in ipairs(closing) do table.insert(sequence, title) end

  local blocks = {
    pandoc.Header(1, "NAME"),
    pandoc.Plain({pandoc.Str(name), pandoc.Space(), pandoc.RawInline("man", "\\-"), pandoc.Space(),
                  pandoc.Str(summary)}),
  }
  for _, title in ipairs(sequence) do
    if sections[title] and #sections[title] > 0 then
      table.insert(blocks, pandoc.Header(1, title))
      for _, b in ipairs(walk_code(sections[title])) do table.insert(blocks, b) end
    end
  end

  doc.blocks = blocks
  if not doc.meta.title then doc.meta.title = name end
  if not doc.meta.section then doc.meta.section = "1" end
  return doc
end
