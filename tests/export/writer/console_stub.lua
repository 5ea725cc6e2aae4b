-- A stand-in for the console's Lua interface, enough to run an exported
-- plug-in outside the console. It records every request to a file, one a
-- line: "CMD <command line>", "SLEEP <seconds>", "REMOVE <file>", and for
-- each import of a timecode object "IMPORTED <pool number>" (the XML file
-- was there and well-formed; a copy is kept as imported/<number>.xml) or
-- "IMPORT-FAILED <pool number> <reason>". The last line is "DONE".
--
-- usage: lua console_stub.lua <plug-in file> <record file>
-- run in a folder that holds the console's importexport and an imported folder.

local pluginPath, recordPath = arg[1], arg[2]
local record = assert(io.open(recordPath, 'w'))

local function note(kind, text)
    record:write(kind, ' ', text, '\n')
end

-- Text between tags and attribute values: an ampersand only as an entity.
local function validText(text)
    for entity in string.gmatch(text, '&([^;]*);?') do
        if not (entity == 'lt' or entity == 'gt' or entity == 'amp' or entity == 'quot' or entity == 'apos'
                or string.match(entity, '^#%d+$') or string.match(entity, '^#x%x+$')) then
            return false
        end
    end
    return true
end

-- A small well-formedness check: one root, matching tags, quoted attributes.
local function wellFormed(xml)
    local stack = {}
    local rootSeen = false
    local pos = 1
    local prolog = string.match(xml, '^<%?xml[^>]-%?>')
    if prolog then
        pos = #prolog + 1
    end
    while pos <= #xml do
        local s, e, slash, name, attributes, selfClosing = string.find(xml, '^<(/?)([%w_:]+)(.-)(/?)>', pos)
        if s then
            if slash == '/' then
                local open = table.remove(stack)
                if open ~= name then
                    return false, 'unexpected </' .. name .. '>'
                end
            else
                if #stack == 0 and rootSeen then
                    return false, 'a second root <' .. name .. '>'
                end
                rootSeen = true
                local broken = false
                local rest = string.gsub(attributes, '%s+[%w_:]+="([^"<]*)"', function(value)
                    if not validText(value) then
                        broken = true
                    end
                    return ''
                end)
                if broken or not string.match(rest, '^%s*$') then
                    return false, 'bad attributes in <' .. name .. '>'
                end
                if selfClosing ~= '/' then
                    table.insert(stack, name)
                end
            end
            pos = e + 1
        else
            local text = string.match(xml, '^[^<]+', pos)
            if not text then
                return false, 'a stray < at ' .. pos
            end
            if #stack == 0 and not string.match(text, '^%s*$') then
                return false, 'text outside the root'
            end
            if not validText(text) then
                return false, 'a bare & at ' .. pos
            end
            pos = pos + #text
        end
    end
    if #stack > 0 then
        return false, '<' .. stack[#stack] .. '> is not closed'
    end
    if not rootSeen then
        return false, 'no root element'
    end
    return true
end

local function importTimecode(name, number)
    local file = io.open('importexport/' .. name .. '.xml', 'rb')
    if not file then
        note('IMPORT-FAILED', number .. ' no file')
        return
    end
    local text = file:read('*a')
    file:close()
    local ok, reason = wellFormed(text)
    if not ok then
        note('IMPORT-FAILED', number .. ' ' .. reason)
        return
    end
    local copy = assert(io.open('imported/' .. number .. '.xml', 'wb'))
    copy:write(text)
    copy:close()
    note('IMPORTED', number)
end

local function nothing()
    return nil
end

gma = {
    cmd = function(line)
        note('CMD', line)
        local name, number = string.match(line, '^Import "(.-)" At Timecode (%-?%d+)$')
        if name then
            importTimecode(name, number)
        end
    end,
    echo = nothing,
    feedback = nothing,
    gui = { confirm = function() return true end },
    show = {
        getobj = { handle = nothing, index = nothing },
        property = { get = nothing },
        getvar = nothing,
    },
    sleep = function(seconds)
        note('SLEEP', tostring(seconds))
    end,
}

local remove = os.remove
os.remove = function(path)
    note('REMOVE', path)
    return remove(path)
end

local importer = dofile(pluginPath)
assert(type(importer) == 'function', 'the plug-in returns no function')
importer()
note('DONE', '')
record:close()
